// The rules of play a designer may change: how fast the ball goes, whether
// it speeds up, how wide the paddle is, how many balls a game has; and three
// named sets of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dovrane {

struct GameSettings {
    // The ball's speed at launch, in px/s of game time.
    double ballSpeed = 300;
    // Each contact with the paddle's top multiplies the ball's speed by
    // 1 + speedUp (0.02: 2 % faster), up to speedCap times ballSpeed. A lost
    // ball is launched again at ballSpeed.
    double speedUp = 0;
    double speedCap = 1;
    // The paddle's width in px; it is 8 px high whatever its width.
    double paddleWidth = 60;
    // Balls per game, 1 to MaxBalls: when the last one falls the game is
    // over. UnlimitedBalls: a fallen ball costs nothing, the game goes on.
    int balls = 3;

    friend bool operator==(const GameSettings&, const GameSettings&) = default;
};

// The ranges each setting takes, both ends included.
inline constexpr double MinBallSpeed = 30;
inline constexpr double MaxBallSpeed = 3000;
inline constexpr double MaxSpeedUp = 1;
inline constexpr double MinSpeedCap = 1;
inline constexpr double MaxSpeedCap = 10;
inline constexpr double MinPaddleWidth = 6;
inline constexpr double MaxPaddleWidth = 360;
inline constexpr int UnlimitedBalls = 0;
inline constexpr int MaxBalls = 9;

// Empty when the settings can be played; else what is wrong with the first
// one that cannot, as one line of text ("the ball speed must be from 30 to
// 3000 px/s"). Not a number and infinities are never in range.
std::string SettingsProblem(const GameSettings& settings);

// easy: 240 px/s, paddle 80 px, no speed-up, 5 balls.
// normal: 300 px/s, paddle 60 px, no speed-up, 3 balls (the defaults above).
// hard: 360 px/s, paddle 48 px, 2 % faster per paddle contact up to 1.5
// times, 3 balls.
enum class GamePreset { Easy, Normal, Hard };

GameSettings PresetSettings(GamePreset preset);
// "easy", "normal", "hard".
const char* PresetName(GamePreset preset);
// The preset of that name (exactly as PresetName spells it), if any.
std::optional<GamePreset> PresetFromName(std::string_view name);

} // namespace dovrane
