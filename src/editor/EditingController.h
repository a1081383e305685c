// Between the canvas and the stage: the canvas's mouse events go to the
// active tool, its keys move and use the keyboard's cell cursor, and every
// gesture's edits become one step of the document's history, ended here.
#pragma once

#include "Tool.h"

#include <QObject>
#include <QPointF>

#include <functional>
#include <memory>

namespace dovrane {

class Canvas;
class StageDocument;

class EditingController : public QObject, private ToolHost {
    Q_OBJECT
  public:
    // brush gives the palette's brick; it is read when a gesture begins.
    EditingController(StageDocument& document, Canvas& canvas, std::function<Brush()> brush,
                      QObject* parent = nullptr);
    ~EditingController() override;

    // The tool that the mouse uses from the next press on; the pen at first.
    void SetTool(std::unique_ptr<Tool> tool);
    const Tool& ActiveTool() const { return *tool_; }

    // The cell of the keyboard cursor (0..479).
    int CursorSlot() const { return cursorSlot_; }

  signals:
    // The canvas was painted outside a redraw and wants one at the next tick.
    void CanvasPainted();

  private:
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    void KeyDown(int key, int shift);
    void KeyUp(int key, int shift);
    ToolEvent EventAt(int button, double x, double y);
    // Makes what the gesture so far changed one step: the only way a
    // stroke ends.
    void EndStroke();
    void MoveCursor(int slot);

    // ToolHost
    const BrickTable& Table() const override;
    void Place(int slot, const Brush& brush) override;
    void Erase(int slot) override;
    void UpdatePreview(const QRect& area) override;

    StageDocument& document_;
    Canvas& canvas_;
    std::function<Brush()> brush_;
    std::unique_ptr<Tool> tool_;
    bool gesture_ = false; // a button went down on the canvas and not all are up yet
    Brush gestureBrush_;
    QPointF lastPointer_; // the position of the last mouse event on the canvas
    int cursorSlot_ = 0;
};

} // namespace dovrane
