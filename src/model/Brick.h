// The brick table: one stage of 12 x 40 cells plus one spare slot, and the
// editing operations that the mouse drives.
#pragma once

#include <array>
#include <cstdint>

namespace dovrane {

inline constexpr int CellWidth = 30;
inline constexpr int CellHeight = 10;
inline constexpr int GridColumns = 12;
inline constexpr int GridRows = 40;
inline constexpr int GridCellCount = GridColumns * GridRows;   // 480: slots 0..479
inline constexpr int SlotCount = 481;                          // slot 480 lies outside the grid
inline constexpr int GridPixelWidth = GridColumns * CellWidth; // 360
inline constexpr int GridPixelHeight = GridRows * CellHeight;  // 400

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

// A canvas coordinate rounded to the nearest whole pixel, a half to the even
// neighbour (359.5 -> 360, 0.5 -> 0). Non-finite values give INT32_MIN so
// that every range check rejects them.
std::int32_t RoundCoordinate(double v);

// True when the point, after rounding, lies on a grid cell: 0 <= x < 360 and
// 0 <= y < 400. The canvas's last column and row carry grid lines, no cell.
bool IsInsideGrid(double x, double y);

// (x div 30) + (y div 10) * 12 for a point inside the grid; -1 outside it.
std::int16_t CellIndex(double x, double y);

// Fill the cell under (x, y) from the current drawing settings. Points
// outside the grid change nothing.
void PlaceBrick(BrickTable& table, double x, double y);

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

// The slot of the brick drawn at pixel (x, y): the highest slot (0..480)
// with a brick whose painted box covers it, as the redraw paints the slots
// in order. -1 if no brick covers it.
int BrickAt(const BrickTable& table, std::int64_t x, std::int64_t y);

} // namespace dovrane
