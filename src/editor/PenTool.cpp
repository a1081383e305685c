#include "PenTool.h"

#include "Stroke.h"

#include <QCoreApplication>

namespace dovrane {

QString CellEditStepName() {
    return QCoreApplication::translate("dovrane::Tool", "ブロックの編集");
}

QString PenTool::StepName() const {
    return CellEditStepName();
}

void PenTool::Press(ToolHost& host, const ToolEvent& event) {
    EditAlong(host, event);
}

void PenTool::Move(ToolHost& host, const ToolEvent& event) {
    EditAlong(host, event);
}

void PenTool::Release(ToolHost& /*host*/, const ToolEvent& /*event*/) {}

void PenTool::EditAlong(ToolHost& host, const ToolEvent& event) {
    // Every cell between the two positions, not only the cells where a move
    // is reported, so that a quick stroke leaves no holes.
    CellsAlongSegment(event.fromX, event.fromY, event.x, event.y, cells_);
    for (int k : cells_) {
        if (event.button == 1)
            host.Place(k, event.brush);
        else if (event.button == 2)
            host.Erase(k);
    }
}

} // namespace dovrane
