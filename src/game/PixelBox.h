// A box of whole pixels.
#pragma once

namespace dovrane {

// The continuous rectangle [left, right) x [top, bottom): the pixels left to
// right - 1 and top to bottom - 1. Empty when right <= left or bottom <= top.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

} // namespace dovrane
