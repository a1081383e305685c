/*
 * Builds playable settings from rules given field by field, and stacks layers of them. Over merges
 * two layers field by field, and Settings then fills each field that is still unset from the
 * chosen preset.
 */
#include "GivenRules.h"

namespace dovrane {

GameSettings GivenRules::Settings() const {
    // With no preset given, the Normal preset fills every field not given.
    GameSettings s = PresetSettings(preset.value_or(GamePreset::Normal));
    s.ballSpeed = ballSpeed.value_or(s.ballSpeed);
    s.speedUp = speedUp.value_or(s.speedUp);
    s.speedCap = speedCap.value_or(s.speedCap);
    s.paddleWidth = paddleWidth.value_or(s.paddleWidth);
    s.balls = balls.value_or(s.balls);
    return s;
}

GivenRules GivenRules::Over(const GivenRules& below) const {
    GivenRules r;
    // Each field tests presence, not value, so a given speedUp of 0 still wins over the one below.
    r.preset = preset ? preset : below.preset;
    r.ballSpeed = ballSpeed ? ballSpeed : below.ballSpeed;
    r.speedUp = speedUp ? speedUp : below.speedUp;
    r.speedCap = speedCap ? speedCap : below.speedCap;
    r.paddleWidth = paddleWidth ? paddleWidth : below.paddleWidth;
    r.balls = balls ? balls : below.balls;
    return r;
}

bool GivenRules::Any() const {
    return preset || ballSpeed || speedUp || speedCap || paddleWidth || balls;
}

} // namespace dovrane
