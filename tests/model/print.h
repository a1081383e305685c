// Readable failure messages for bricks.
#pragma once

#include "Brick.h"

#include <ostream>

namespace dovrane {
inline void PrintTo(const Brick& b, std::ostream* os) {
    *os << "{X " << b.X << ", Y " << b.Y << ", W " << int(b.Width) << ", H " << int(b.Height)
        << ", Color " << b.Color << ", Hardness " << int(b.Hardness) << "}";
}
} // namespace dovrane
