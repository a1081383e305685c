// A brick's hardness as a number drawn on it: digits of a small pixel font,
// 4 x 7 pixels with one pixel between them, centred on the box the canvas
// paints for the brick and clipped to it, in black or white, whichever
// stands out against the brick's colour.
#pragma once

#include "Brick.h"
#include "Colors.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace dovrane {

inline constexpr int DigitWidth = 4;
inline constexpr int DigitHeight = 7;
inline constexpr int DigitGap = 1;

// Rows of each digit, top first; bit 3 is the leftmost pixel.
inline constexpr std::array<std::array<std::uint8_t, DigitHeight>, 10> DigitRows{{
    {0b0110, 0b1001, 0b1001, 0b1001, 0b1001, 0b1001, 0b0110}, // 0
    {0b0100, 0b1100, 0b0100, 0b0100, 0b0100, 0b0100, 0b1110}, // 1
    {0b0110, 0b1001, 0b0001, 0b0010, 0b0100, 0b1000, 0b1111}, // 2
    {0b1110, 0b0001, 0b0001, 0b0110, 0b0001, 0b0001, 0b1110}, // 3
    {0b0010, 0b0110, 0b1010, 0b1010, 0b1111, 0b0010, 0b0010}, // 4
    {0b1111, 0b1000, 0b1110, 0b0001, 0b0001, 0b1001, 0b0110}, // 5
    {0b0110, 0b1000, 0b1000, 0b1110, 0b1001, 0b1001, 0b0110}, // 6
    {0b1111, 0b0001, 0b0010, 0b0010, 0b0100, 0b0100, 0b0100}, // 7
    {0b0110, 0b1001, 0b1001, 0b0110, 0b1001, 0b1001, 0b0110}, // 8
    {0b0110, 0b1001, 0b1001, 0b0111, 0b0001, 0b0001, 0b0110}, // 9
}};

inline constexpr std::int32_t DigitBlack = 0x00000000;
inline constexpr std::int32_t DigitWhite = 0x00FFFFFF;

// Black on light colours, white on dark ones (0x00BBGGRR), by luma.
inline std::int32_t DigitColorOn(std::int32_t brickColor) {
    const QRgb c = ToQRgb(brickColor);
    return 299 * qRed(c) + 587 * qGreen(c) + 114 * qBlue(c) >= 128 * 1000 ? DigitBlack : DigitWhite;
}

// Calls fill(x1, y1, x2, y2) for every horizontal run of pixels of the
// digits of `value`, both ends included, centred on `box` and clipped to it.
template <typename Fill> void ForEachDigitRun(int value, const PaintedBox& box, Fill&& fill) {
    std::array<int, 10> digits{};
    int count = 0;
    do {
        digits[static_cast<std::size_t>(count++)] = value % 10;
        value /= 10;
    } while (value > 0 && count < 10);
    const std::int64_t width = count * DigitWidth + (count - 1) * DigitGap;
    const std::int64_t left = box.left + (box.right - box.left + 1 - width) / 2;
    const std::int64_t top = box.top + (box.bottom - box.top + 1 - DigitHeight) / 2;
    for (int i = 0; i < count; ++i) {
        const int digit = digits[static_cast<std::size_t>(count - 1 - i)];
        const std::int64_t x0 = left + i * (DigitWidth + DigitGap);
        for (int row = 0; row < DigitHeight; ++row) {
            const std::int64_t y = top + row;
            if (y < box.top || y > box.bottom)
                continue;
            const std::uint8_t bits =
                DigitRows[static_cast<std::size_t>(digit)][static_cast<std::size_t>(row)];
            for (int col = 0; col < DigitWidth;) {
                if (!(bits & (0b1000 >> col))) {
                    ++col;
                    continue;
                }
                int end = col;
                while (end + 1 < DigitWidth && (bits & (0b1000 >> (end + 1))))
                    ++end;
                const std::int64_t x1 = std::max(x0 + col, box.left);
                const std::int64_t x2 = std::min(x0 + end, box.right);
                if (x1 <= x2)
                    fill(x1, y, x2, y);
                col = end + 1;
            }
        }
    }
}

} // namespace dovrane
