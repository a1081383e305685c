// The drawing settings shared by the editor and palette windows. The palette
// owns the brush (the colour and hardness of new bricks): everyone reads
// CurrentColor and CurrentHardness at the moment of use, SetBrush is the one
// way to change them, and BrushChanges() tells of each setting. The model
// never reads them: whoever places a brick passes the brush.
#pragma once

#include "Brick.h"

#include <QObject>

#include <cstdint>

namespace dovrane {

class BrushSignals : public QObject {
    Q_OBJECT
  signals:
    // After each SetBrush, also one that leaves the values as they were.
    void Changed(dovrane::Brush brush);
};

namespace Module1 {

extern const std::int32_t& CurrentColor;    // colour of new bricks, 0x00BBGGRR
extern const std::uint8_t& CurrentHardness; // hardness of new bricks, 1..30
inline std::int16_t PaletteOpen = 0;        // -1 while a palette window exists, else 0

// The brush that placing uses now: the current colour and hardness.
inline Brush CurrentBrush() {
    return {CurrentColor, CurrentHardness};
}

// Makes the brush the current colour and hardness, and sends Changed.
void SetBrush(const Brush& brush);
BrushSignals& BrushChanges();

} // namespace Module1

} // namespace dovrane
