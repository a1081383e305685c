// The pen: a press places (left button) or erases (right button) the cell
// under the pointer, and a drag every cell that the pointer passes through.
#pragma once

#include "Tool.h"

#include <vector>

namespace dovrane {

class PenTool : public Tool {
  public:
    ToolKind Kind() const override { return ToolKind::Pen; }
    QString StepName() const override;
    void Press(ToolHost& host, const ToolEvent& event) override;
    void Move(ToolHost& host, const ToolEvent& event) override;
    void Release(ToolHost& host, const ToolEvent& event) override;

  private:
    void EditAlong(ToolHost& host, const ToolEvent& event);
    std::vector<int> cells_;
};

} // namespace dovrane
