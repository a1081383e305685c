// A drawing tool: what a press, drag and release on the canvas do to the
// stage. The editing controller hands the active tool the canvas's mouse
// events; the tool edits through its host, and everything it changes during
// one gesture becomes one step of the history, named after the tool.
#pragma once

#include "Brick.h"

#include <QString>

class QPainter;
class QRect;

namespace dovrane {

// The tools there are, in the order of the Tool menu.
enum class ToolKind { Pen, Line, Rectangle, Border, Fill, Select, Eyedropper };
inline constexpr int ToolKindCount = 7;

// The name of a step that places and erases cells one by one: a stroke of
// the pen, and what the keyboard does at the cell cursor.
QString CellEditStepName();

// One mouse event of a gesture, in canvas client-area pixels.
struct ToolEvent {
    int button = 0; // the button the gesture began with: 1 places, 2 erases
    Brush brush;    // the palette's brick when the gesture began
    double x = 0, y = 0;
    double fromX = 0, fromY = 0; // the previous event's position (the press's own on a press)
};

// What a tool may do: read the stage, and change cells as part of the
// gesture's step. Erasing also takes the cell off the canvas at once.
class ToolHost {
  public:
    virtual const BrickTable& Table() const = 0;
    // Placing and erasing as painting does: while mirror painting is on,
    // the cell's mirror image is placed or erased too.
    virtual void Place(int slot, const Brush& brush) = 0;
    virtual void Erase(int slot) = 0;
    // Puts exactly this brick (an empty one erases) into the slot, never
    // mirrored: what moving, pasting and flipping do.
    virtual void Put(int slot, const Brick& brick) = 0;
    // True while mirror painting is on.
    virtual bool Mirrored() const = 0;
    // Tells the window that a selection may have come or gone.
    virtual void NoteSelection() = 0;
    // Asks for the part of the canvas (client-area pixels) where the
    // tool's preview was or will be drawn to be painted again.
    virtual void UpdatePreview(const QRect& area) = 0;

  protected:
    ~ToolHost() = default;
};

class Tool {
  public:
    virtual ~Tool() = default;
    virtual ToolKind Kind() const = 0;
    // A tool that picks makes each press of the left or right button take
    // the colour and hardness of the brick under it into the palette, as a
    // Ctrl+click does with any tool; it gets no mouse events of its own.
    virtual bool Picks() const { return false; }
    // The name of the step a gesture of this tool makes, as the history shows it.
    virtual QString StepName() const = 0;
    virtual void Press(ToolHost& host, const ToolEvent& event) = 0;
    virtual void Move(ToolHost& host, const ToolEvent& event) = 0;
    virtual void Release(ToolHost& host, const ToolEvent& event) = 0;
    // Drops a gesture in progress (Esc, or the stage replaced under it):
    // what it has not yet put into the stage is forgotten.
    virtual void Cancel(ToolHost& /*host*/) {}
    // The pointer moved over the canvas with no gesture in progress.
    virtual void Hover(ToolHost& /*host*/, double /*x*/, double /*y*/) {}
    // Keys of the tool's own, offered while no gesture is in progress before
    // the canvas's keys act: whether it takes this key (Qt::Key, shift codes
    // 1 Shift, 2 Ctrl, 4 Alt) now, and what it does. What a key changes is
    // one step, named as StepName then tells.
    virtual bool TakesKey(int /*key*/, int /*shift*/) const { return false; }
    virtual void Key(ToolHost& /*host*/, int /*key*/, int /*shift*/) {}
    // Draws what the gesture in progress would do over the canvas, in
    // client-area pixels. The kept image under it never changes.
    virtual void PaintPreview(QPainter& /*painter*/) const {}
};

} // namespace dovrane
