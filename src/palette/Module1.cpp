/*
 * Keeps the brush in two file-local values that other code reads only through const references, so
 * SetBrush alone writes them and always emits Changed.
 */
#include "Module1.h"

namespace dovrane::Module1 {

namespace {
std::int32_t color = 0;
std::uint8_t hardness = 0;
} // namespace

const std::int32_t& CurrentColor = color;
const std::uint8_t& CurrentHardness = hardness;

void SetBrush(const Brush& brush) {
    color = brush.Color;
    hardness = brush.Hardness;
    emit BrushChanges().Changed(brush);
}

BrushSignals& BrushChanges() {
    static BrushSignals changes;
    return changes;
}

} // namespace dovrane::Module1
