// The drawing settings shared by the editor and palette windows. Plain
// values: whoever needs one reads it at the moment of use. The palette owns
// them; the model never reads them: whoever places a brick passes the brush.
#pragma once

#include "Brick.h"

#include <cstdint>

namespace dovrane::Module1 {

inline std::int32_t CurrentColor = 0;    // colour of new bricks, 0x00BBGGRR
inline std::uint8_t CurrentHardness = 0; // hardness of new bricks, 1..30
inline std::int16_t PaletteOpen = 0;     // -1 while a palette window exists, else 0

// The brush that placing uses now: the current colour and hardness.
inline Brush CurrentBrush() {
    return {CurrentColor, CurrentHardness};
}

} // namespace dovrane::Module1
