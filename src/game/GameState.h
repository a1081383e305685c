// What a game shows at a moment: the field and its sizes, the ball, the
// paddle, the bricks in play and the counts so far. A player (Player.h)
// decides from this alone, as a person decides from what the play window
// shows; the game (Game.h) is this state and the rules that step it.
#pragma once

#include "GameSettings.h"
#include "Geometry.h"

#include <cstdint>
#include <vector>

namespace dovrane {

// One brick in play.
struct PlayBrick {
    int slot = 0;           // its slot in the table, 0..480
    PixelBox box;           // as BrickBox gives it
    std::int32_t color = 0; // the slot's Color, 0x00BBGGRR
    int startHardness = 0;  // its Hardness when the game began, 1..255
    int hardness = 0;       // what is left; 0 once it is gone
    // GameStats::steps when it fell; -1 while it stands.
    std::int64_t fellAtStep = -1;
};

struct GameStats {
    int bricksAtStart = 0;       // bricks in play when the game began
    int bricksOutOfReach = 0;    // bricks drawn behind the right wall, never in play
    int bricksLeft = 0;          // bricks in play with hardness left
    int totalHardness = 0;       // sum of startHardness over the bricks in play
    std::int64_t hits = 0;       // brick hits so far; each takes 1 from one brick
    std::int64_t paddleHits = 0; // contacts with the paddle's top
    int livesLost = 0;           // balls lost at the bottom
    std::int64_t steps = 0;      // steps taken with the ball in play (not waiting)
    // Every brick in play is gone; the game has stopped. Never true for a
    // stage with no brick in play.
    bool cleared = false;

    // No brick in play: nothing to play, the game never starts.
    bool nothingToPlay() const { return bricksAtStart == 0; }
    // Game time: the time the ball has been in play, steps / 240.
    double seconds() const;
};

class GameState {
  public:
    static constexpr int FieldWidth = GridPixelWidth; // 360: the walls stand at the grid's sides
    static constexpr int FieldHeight = 520;
    static constexpr int BrickAreaHeight = CanvasHeight; // 401: canvas rows 0..400
    // The default paddle width (GameSettings); a game's own is paddleWidth().
    static constexpr int PaddleWidth = 60;
    static constexpr int PaddleHeight = 8;
    static constexpr int PaddleTop = FieldHeight - 20 - PaddleHeight; // 492
    static constexpr int BallSize = 6;
    // The default ball speed in px/s (GameSettings); a game's own is ballSpeed().
    static constexpr double BallSpeed = 300;
    static constexpr int StepsPerSecond = 240;
    static constexpr double StepSeconds = 1.0 / StepsPerSecond;
    static constexpr double MaxAngleDegrees = 70; // from straight up

    struct Ball {
        double x = 0; // top-left corner
        double y = 0;
        double dx = 0; // unit direction of travel
        double dy = -1;
        bool waiting = true; // on the paddle, waiting for a launch
    };

    // Every brick that was in play at the start, in slot order, with what is
    // left of its hardness (0: gone).
    const std::vector<PlayBrick>& bricks() const { return bricks_; }
    // The slots of the bricks out of reach (GameStats::bricksOutOfReach), in
    // slot order.
    const std::vector<int>& outOfReach() const { return outOfReach_; }
    double paddleX() const { return paddleX_; } // left edge; top is PaddleTop
    double paddleWidth() const { return settings_.paddleWidth; }
    const Ball& ball() const { return ball_; }
    // The ball's speed now, in px per second of game time (the settings'
    // speed, sped up by paddle contacts, times the speed factor).
    double ballSpeed() const { return speed_ * speedFactor_; }
    const GameSettings& settings() const { return settings_; }
    const GameStats& stats() const { return stats_; }

  protected:
    explicit GameState(const GameSettings& settings)
        : settings_(settings), speed_(settings.ballSpeed) {}
    ~GameState() = default;

    GameSettings settings_;
    double speed_ = 300; // the ball's speed at speed factor 1, px/s
    double speedFactor_ = 1;
    std::vector<PlayBrick> bricks_;
    std::vector<int> outOfReach_;
    double paddleX_ = 0;
    Ball ball_;
    GameStats stats_;
};

inline double GameStats::seconds() const {
    return static_cast<double>(steps) / GameState::StepsPerSecond;
}

} // namespace dovrane
