// The colour ramps that tint bricks by how late they fall: one definition of
// a ramp, and the two looks the program gives it.
#pragma once

#include <QColor>

#include <algorithm>

namespace dovrane {

// Hue, saturation and value (each 0 to 1) that run in a straight line from
// the first end at 0 to the second at 1; t outside counts as the nearer end.
struct HsvRamp {
    double hue0, saturation0, value0;
    double hue1, saturation1, value1;
    double alpha = 1;

    QColor At(double t) const {
        t = std::clamp(t, 0.0, 1.0);
        const auto along = [t](double from, double to) {
            return static_cast<float>(from + (to - from) * t);
        };
        return QColor::fromHsvF(along(hue0, hue1), along(saturation0, saturation1),
                                along(value0, value1), static_cast<float>(alpha));
    }
};

// Over the editor's canvas: blue for the first brick to fall, through green
// and yellow, to red for the last; translucent, so that the brick's own
// colour shows through.
inline constexpr HsvRamp CanvasHeatRamp{0.66, 1, 1, 0, 1, 1, 0.6};
// In the pictures dovrane-stage writes: pale yellow for early falls, deep red
// for late ones.
inline constexpr HsvRamp PictureHeatRamp{0.16, 0.25, 1, 0, 1, 0.65};

} // namespace dovrane
