// The brick table: one stage of 12 x 40 cells plus one spare slot, and the
// editing operations that the mouse drives.
#pragma once

#include "Geometry.h"

#include <array>
#include <cstdint>

namespace dovrane {

// One slot. Hardness 0 marks an empty slot, whatever the other fields hold.
struct Brick {
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::uint8_t Width = 0;
    std::uint8_t Height = 0;
    std::int32_t Color = 0; // 0x00BBGGRR
    std::uint8_t Hardness = 0;

    friend bool operator==(const Brick&, const Brick&) = default;
};

using BrickTable = std::array<Brick, SlotCount>;

// The hardest brick the palette offers: it places hardness 1 to MaxHardness.
inline constexpr std::uint8_t MaxHardness = 30;

// What placing puts into a cell: the colour and hardness of the new brick.
struct Brush {
    std::int32_t Color = 0; // 0x00BBGGRR
    std::uint8_t Hardness = 0;
};

// The brick that placing the brush into grid slot `slot` (0..479) makes:
// the cell's position and size, the brush's colour and hardness.
Brick PlacedBrick(int slot, const Brush& brush);

// Fill the cell under (x, y) with the brush's brick (PlacedBrick). Points
// outside the grid change nothing.
void PlaceBrick(BrickTable& table, double x, double y, const Brush& brush);

// Set all six fields of the cell under (x, y) to 0. Points outside the grid
// change nothing.
void EraseBrick(BrickTable& table, double x, double y);

// Empty slots 0..479; slot 480 keeps what a stage file put there.
void ClearAllBricks(BrickTable& table);

// The box of pixels that the canvas paints for a brick: every pixel between
// the corners (X + 1, Y + 1) and (X + Width - 1, Y + Height - 1), both
// included, whichever way round they come, so a Width of 0 or 1 still
// paints 3 or 2 pixels across. In 64 bits: the corners can leave the range
// of X and Y. Not clipped to the canvas.
struct PaintedBox {
    std::int64_t left, top, right, bottom;
    bool Contains(std::int64_t x, std::int64_t y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
};
PaintedBox BoxOf(const Brick& brick);

// The pixels of a painted box (left <= right, top <= bottom) that lie in
// `area`; an empty box (all 0) when none does. Whoever draws or plays a brick
// clips its box to the picture or field so.
PixelBox ClipBox(const PaintedBox& box, const PixelBox& area);

// True when the canvas draws the brick only in its last pixel column,
// x = 360, the column of the grid's right line: the playing field's right
// wall stands there, so no ball ever reaches such a brick. Hardness is not
// looked at.
bool BehindRightWall(const Brick& brick);

// The slot of the brick drawn at pixel (x, y): the highest slot (0..480)
// with a brick whose painted box covers it, as the redraw paints the slots
// in order. -1 if no brick covers it.
int BrickAt(const BrickTable& table, std::int64_t x, std::int64_t y);

} // namespace dovrane
