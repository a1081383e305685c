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
    // tool: the tool that the mouse uses at first.
    EditingController(StageDocument& document, Canvas& canvas, std::function<Brush()> brush,
                      std::unique_ptr<Tool> tool, QObject* parent = nullptr);
    ~EditingController() override;

    // The tool that the mouse uses from the next press on. A gesture in
    // progress is dropped first.
    void SetTool(std::unique_ptr<Tool> tool);
    ToolKind ActiveTool() const { return tool_->Kind(); }

    // Mirror painting: the axis shows over the canvas, and placing and
    // erasing edit each cell's mirror image too.
    void SetMirror(bool on);

    // Runs an edit that is no gesture (a command of the Edit menu) as one
    // step named step; if it changes nothing, there is no step.
    void Edit(const QString& step, const std::function<void(ToolHost&)>& edit);

    // The cell of the keyboard cursor (0..479).
    int CursorSlot() const { return cursorSlot_; }
    // The grid cell under the mouse pointer, or -1 when it is not over the grid.
    int PointerCell() const;

  signals:
    // The canvas was painted outside a redraw and wants one at the next tick.
    void CanvasPainted();
    // A tool took a brick's colour and hardness for the palette.
    void BrushPicked(dovrane::Brush brush);
    // A selection may have come or gone.
    void SelectionChanged();

  private:
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    void KeyDown(int key, int shift);
    void KeyUp(int key, int shift);
    ToolEvent EventAt(int button, double x, double y);
    // Drops the gesture in progress: what the tool has not yet put into the
    // stage is forgotten, and what it has is one step.
    void DropGesture();
    // The last button of the gesture is up: what it changed is one step.
    void EndGesture();
    // Takes the colour and hardness of the brick drawn at (x, y) into the
    // palette; nothing where no brick is drawn. A hardness that the palette
    // cannot offer (a file's 0 or above 30) comes as the nearest it can.
    void PickBrushAt(double x, double y);
    // Ends the stroke open before, runs the edit, and makes what it changed
    // one step, named as name() tells after it.
    void OneStep(const std::function<void()>& edit, const std::function<QString()>& name);
    // Makes what the stroke so far changed one step: the only way a stroke
    // ends. A stroke of the keyboard is named as the pen's.
    void EndStroke();
    void MoveCursor(int slot);
    // The mirror's axis over the canvas, and the cell's image.
    void PaintOverlay(QPainter& painter) const;
    void SetSlot(int slot, const Brick& brick);

    // ToolHost
    const BrickTable& Table() const override;
    void Place(int slot, const Brush& brush) override;
    void Erase(int slot) override;
    void Put(int slot, const Brick& brick) override;
    bool Mirrored() const override { return mirror_; }
    void NoteSelection() override;
    void UpdatePreview(const QRect& area) override;

    StageDocument& document_;
    Canvas& canvas_;
    std::function<Brush()> brush_;
    std::unique_ptr<Tool> tool_;
    bool gesture_ = false; // a button went down on the canvas and not all are up yet
    // A gesture that only takes bricks' settings: a Ctrl+click, or one of a
    // tool that picks.
    enum class Picking { None, CtrlClick, Tool };
    Picking picking_ = Picking::None;
    QString gestureStep_; // the name of the step the gesture makes
    Brush gestureBrush_;
    QPointF lastPointer_; // the position of the last mouse event on the canvas
    int cursorSlot_ = 0;
    bool mirror_ = false;
};

} // namespace dovrane
