// The playing field's measures and what a player sees of a game: the ball,
// the paddle and the bricks. The game (Game.h) keeps this state and hands a
// view of it to its player (Player.h) before each step, so that a player
// depends on what it sees and not on the game that steps it.
#pragma once

#include "Brick.h"
#include "Geometry.h"

#include <cstdint>
#include <vector>

namespace dovrane {

// The field is 360 x 520 pixels: the 360 x 400 brick area with 120 pixels
// below it (Game.h describes the rules).
struct GameField {
    static constexpr int Width = GridPixelWidth; // 360: the walls stand at the grid's sides
    static constexpr int Height = 520;
    static constexpr int BrickAreaHeight = CanvasHeight; // 401: canvas rows 0..400
    static constexpr int PaddleHeight = 8;
    static constexpr int PaddleTop = Height - 20 - PaddleHeight; // 492
    static constexpr int BallSize = 6;
    static constexpr int StepsPerSecond = 240;
    static constexpr double MaxAngleDegrees = 70; // from straight up
};

struct GameBall {
    double x = 0; // top-left corner
    double y = 0;
    double dx = 0; // unit direction of travel
    double dy = -1;
    bool waiting = true; // on the paddle, waiting for a launch
};

// One brick in play.
struct PlayBrick {
    int slot = 0;           // its slot in the table, 0..480
    PixelBox box;           // as BrickBox (Game.h) gives it
    std::int32_t color = 0; // the slot's Color, 0x00BBGGRR
    int startHardness = 0;  // its Hardness when the game began, 1..255
    int hardness = 0;       // what is left; 0 once it is gone
    // GameStats::steps when it fell; -1 while it stands.
    std::int64_t fellAtStep = -1;
};

// What a player sees before a step; valid until the game steps.
struct GameView {
    const GameBall& ball;
    double paddleX;     // left edge; top is GameField::PaddleTop
    double paddleWidth; // px
    double ballSpeed;   // px per second of game time, now
    std::int64_t paddleHits;
    // Every brick that was in play at the start, in slot order, with what
    // is left of its hardness (0: gone).
    const std::vector<PlayBrick>& bricks;
};

} // namespace dovrane
