// Rules given field by field, as a set file or the command line gives them:
// a preset, and any of its fields replaced. Layers of them (the command line
// over a set file) are read field by field, the upper one winning.
#pragma once

#include "GameSettings.h"

#include <optional>

namespace dovrane {

struct GivenRules {
    std::optional<GamePreset> preset;
    std::optional<double> ballSpeed;
    std::optional<double> speedUp; // 0.02: 2 % per paddle contact
    std::optional<double> speedCap;
    std::optional<double> paddleWidth;
    std::optional<int> balls; // UnlimitedBalls for unlimited

    // The preset's rules (the normal preset's when none is given) with the
    // fields given in place of its own.
    GameSettings Settings() const;
    // These rules over `below`: each field given here, else the one given
    // there.
    GivenRules Over(const GivenRules& below) const;
    // Whether any field is given.
    bool Any() const;

    friend bool operator==(const GivenRules&, const GivenRules&) = default;
};

} // namespace dovrane
