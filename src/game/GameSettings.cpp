/*
 * Checks a game's settings against the ranges in GameSettings.h and maps the three presets to
 * their settings and names. SettingsProblem tests the fields in a fixed order and reports only the
 * first out of range, with its bounds written by Number. PresetFromName goes back from a name
 * through PresetName, so the two stay in step.
 */
#include "GameSettings.h"

#include "Names.h"

namespace dovrane {

namespace {

// False for not a number, which fails both comparisons.
bool Within(double v, double lo, double hi) {
    return v >= lo && v <= hi;
}

std::string Number(double v) {
    std::string s = std::to_string(v);
    // std::to_string gives six decimals, so trailing zeros are cut, then a bare point: 0.02 gives
    // "0.020000", then "0.02"; 30 gives "30.000000", then "30.", then "30".
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s;
}

} // namespace

std::string SettingsProblem(const GameSettings& s) {
    if (!Within(s.ballSpeed, MinBallSpeed, MaxBallSpeed))
        return "the ball speed must be from " + Number(MinBallSpeed) + " to " +
               Number(MaxBallSpeed) + " px/s";
    if (!Within(s.speedUp, 0, MaxSpeedUp))
        return "the speed-up per paddle contact must be from 0 to " + Number(MaxSpeedUp);
    if (!Within(s.speedCap, MinSpeedCap, MaxSpeedCap))
        return "the speed cap must be from " + Number(MinSpeedCap) + " to " + Number(MaxSpeedCap) +
               " times the ball speed";
    if (!Within(s.paddleWidth, MinPaddleWidth, MaxPaddleWidth))
        return "the paddle width must be from " + Number(MinPaddleWidth) + " to " +
               Number(MaxPaddleWidth) + " px";
    // UnlimitedBalls (0) lies outside 1..MaxBalls, so it is let through before the range test.
    if (s.balls != UnlimitedBalls && (s.balls < 1 || s.balls > MaxBalls))
        return "the balls per game must be from 1 to " + std::to_string(MaxBalls) + " or unlimited";
    return {};
}

GameSettings PresetSettings(GamePreset preset) {
    switch (preset) {
    case GamePreset::Easy:
        // Fields in declaration order: ballSpeed, speedUp, speedCap, paddleWidth, balls.
        return {240, 0, 1, 80, 5};
    case GamePreset::Normal:
        return {300, 0, 1, 60, 3};
    case GamePreset::Hard:
        return {360, 0.02, 1.5, 48, 3};
    }
    // Reached only for a value outside the three enumerators; gives the defaults.
    return {};
}

const char* PresetName(GamePreset preset) {
    switch (preset) {
    case GamePreset::Easy:
        return "easy";
    case GamePreset::Normal:
        return "normal";
    case GamePreset::Hard:
        return "hard";
    }
    return "";
}

std::optional<GamePreset> PresetFromName(std::string_view name) {
    return FromName(name, {GamePreset::Easy, GamePreset::Normal, GamePreset::Hard}, PresetName);
}

} // namespace dovrane
