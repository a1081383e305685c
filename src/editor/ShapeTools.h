// The tools that draw a shape in one gesture: a line or a rectangle (filled
// or its border) between press and release, shown over the canvas while it
// is dragged; the bucket fill; and the eyedropper, which picks: it takes a
// brick's colour and hardness into the palette.
#pragma once

#include "Tool.h"

#include <QRect>

#include <vector>

namespace dovrane {

class ShapeTool : public Tool {
  public:
    enum class Shape { Line, Rectangle, Border };
    explicit ShapeTool(Shape shape) : shape_(shape) {}

    ToolKind Kind() const override;
    QString StepName() const override;
    // A press with the left or right button begins the shape; the release of
    // that button puts it into the stage. Nothing enters it before.
    void Press(ToolHost& host, const ToolEvent& event) override;
    void Move(ToolHost& host, const ToolEvent& event) override;
    void Release(ToolHost& host, const ToolEvent& event) override;
    void Cancel(ToolHost& host) override;
    void PaintPreview(QPainter& painter) const override;

  private:
    // The shape from the press to (x, y), and its preview.
    void Reach(ToolHost& host, double x, double y);
    void Forget(ToolHost& host);

    Shape shape_;
    int button_ = 0; // of the shape in progress; 0 while there is none
    Brush brush_;
    double startX_ = 0, startY_ = 0;
    std::vector<int> cells_; // what the release would edit
    std::vector<int> shown_; // those and, while mirror painting is on, their images
};

// A tool that acts on the press alone.
class ClickTool : public Tool {
  public:
    void Move(ToolHost& /*host*/, const ToolEvent& /*event*/) override {}
    void Release(ToolHost& /*host*/, const ToolEvent& /*event*/) override {}
};

class FillTool : public ClickTool {
  public:
    ToolKind Kind() const override { return ToolKind::Fill; }
    QString StepName() const override;
    void Press(ToolHost& host, const ToolEvent& event) override;

  private:
    std::vector<int> cells_;
};

class EyedropperTool : public ClickTool {
  public:
    ToolKind Kind() const override { return ToolKind::Eyedropper; }
    bool Picks() const override { return true; }
    QString StepName() const override;
    void Press(ToolHost& /*host*/, const ToolEvent& /*event*/) override {}
};

} // namespace dovrane
