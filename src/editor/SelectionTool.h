// The selection: a rectangle of cells chosen with a drag and shown with a
// dashed outline. A drag inside it moves its bricks, Ctrl with an arrow key
// moves them one cell, Esc lets go of it. A paste floats over the canvas,
// following the pointer, until a click or Enter places it or Esc drops it.
// Moving, pasting and flipping act on the cells they name only, never on
// their mirror images.
#pragma once

#include "CellClip.h"
#include "Tool.h"

#include <QRect>

namespace dovrane {

class SelectionTool : public Tool {
  public:
    ToolKind Kind() const override { return ToolKind::Select; }
    // The name of the step the last gesture or key made: 移動 or 貼り付け.
    QString StepName() const override;
    void Press(ToolHost& host, const ToolEvent& event) override;
    void Move(ToolHost& host, const ToolEvent& event) override;
    void Release(ToolHost& host, const ToolEvent& event) override;
    void Cancel(ToolHost& host) override;
    void Hover(ToolHost& host, double x, double y) override;
    bool TakesKey(int key, int shift) const override;
    void Key(ToolHost& host, int key, int shift) override;
    void PaintPreview(QPainter& painter) const override;

    // True while cells are selected (a floating paste is not yet a selection).
    bool HasSelection() const { return !selected_.Empty(); }

    // The commands of the Edit menu. What they change is a step, which the
    // caller ends and names.
    CellClip Copy(const BrickTable& table) const { return CopyCells(table, selected_); }
    // Empties the selected cells.
    void Delete(ToolHost& host);
    // Turns over the floating paste, else the selected cells; false when
    // there is neither.
    bool Flip(ToolHost& host, FlipAxis axis);
    // Floats the clip over the canvas with its top-left cell at (column,
    // row), or as near as keeps it on the grid, in place of the selection.
    void Float(ToolHost& host, const CellClip& clip, int column, int row);
    // Puts the floating paste into the stage; it becomes the selection.
    void PlaceFloating(ToolHost& host);
    // Esc: drops the floating paste, else the selection.
    void Drop(ToolHost& host);
    // Moves the floating paste, else the selected bricks, by whole cells.
    void MoveBy(ToolHost& host, int columns, int rows);

  private:
    enum class Drag { None, Selecting, Moving };
    void Select(ToolHost& host, const CellRange& range);
    // Shows what is lifted with its top-left cell at (column, row), kept on the grid.
    void Lift(ToolHost& host, int column, int row);
    // Moves the selected bricks so that the selection's top-left cell comes
    // to where the lifted bricks are shown.
    void MoveToLifted(ToolHost& host);
    // Asks for what was drawn over the canvas and what is drawn now to be
    // painted again.
    void Repaint(ToolHost& host);
    CellRange LiftedRange() const;

    CellRange selected_;
    bool floating_ = false;
    // The floating paste, or the bricks being dragged, and the cell where
    // its top-left cell shows now.
    CellClip lifted_;
    int liftedColumn_ = 0, liftedRow_ = 0;
    Drag drag_ = Drag::None;
    int anchor_ = -1; // the cell where the drag began
    QString step_;
    QRect painted_; // where the outline and the lifted bricks are drawn now
};

} // namespace dovrane
