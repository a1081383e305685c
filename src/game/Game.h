// The playtest game: a ball, a paddle and the bricks of one stage, stepped at
// a fixed rate. Plain C++ with no window: the play window draws from the
// state below and feeds its input in between steps; the simulation runs it
// in auto play as fast as it goes.
//
// The field is 360 x 520 pixels: the 360 x 400 brick area with 120 pixels
// below it. Walls on the left (x = 0), right (x = 360) and top (y = 0); the
// bottom is open. Coordinates are canvas pixels, x to the right, y down.
//
// Rules:
// - Bricks are the slots 0..480 whose Hardness is not 0, each with the box
//   that the editor's canvas paints for it (BrickBox), clipped to the brick
//   area. A brick whose box is empty there is not in play. A hit takes 1 from
//   its hardness; at 0 it is gone.
// - The paddle is 60 x 8 with its top at y = 492 (its bottom 20 px above the
//   field's bottom) and moves sideways between the walls towards a target at
//   a limited speed. The ball is 6 x 6 and moves at a constant speed, 300 px/s
//   times the speed factor.
// - The ball waits on the middle of the paddle until it is launched. It
//   bounces off the walls, the bricks and the paddle. On the paddle's top,
//   where it meets the paddle sets the outgoing angle: the middle sends it
//   straight up, a ball centred over either end of the paddle or beyond it
//   leaves 70 degrees from straight up, and the angle runs linearly between.
//   So no ball leaves the paddle flatter than 20 degrees from horizontal.
// - A ball whose top passes y = 520 is lost: the lives-lost counter goes up
//   and the ball waits on the paddle again.
// - The stage is cleared when no brick is left; the game then stops.
//
// Stepping: each step is 1/240 s of game time. The ball's box is swept along
// its path against the walls, the paddle and the bricks near the path (a
// uniform grid over the brick area); at the first contact it stops,
// reflects and goes on with the rest of the step's distance, so it never
// passes through a brick, a corner or the paddle at any speed, and is never
// inside one after a step. Contacts are decided as follows:
// - Contacts within 1e-9 px of path of each other count as one moment. A ball
//   that would overlap a box for no more than that (passing exactly by a
//   corner) does not meet it.
// - A contact with a face reflects the ball on that face's axis. A contact
//   with a corner alone (both axes at the same moment) reflects both axes,
//   unless another contact at that moment reflects one of them already: a
//   ball meeting the seam between two bricks in a row bounces off the flat
//   face they make together.
// - A contact with the paddle's top or its top corners while falling takes
//   the paddle rule above.
// - One brick takes the hit per moment: of the bricks touched, the one in the
//   highest slot, which the canvas draws on top.
// - The direction so chosen must not run into another face or corner that
//   the ball touches at that place (a corner beside a wall, a gap exactly the
//   ball's size). If it does, the ball takes the first open one of: x
//   turned, y turned, both turned; then straight up or down, then sideways
//   (a ball squeezed in a gap of its own size leaves along the gap).
// - At most 1024 contacts per step; the rest of a step's distance after that
//   is dropped (only a ball trapped at enormous speed gets there).
//
// Auto play moves the paddle's target by itself: the ball's centre minus an
// aim offset, drawn uniformly from [-30, 30] px by the game's generator at the
// start and after every contact with the paddle's top, so that the ball
// meets the paddle at varied places and cannot loop straight up and down
// forever. Its paddle moves at the same limited speed as a player's, and it
// launches a waiting ball at once at an angle from the generator.
//
// Everything is deterministic: the same table, options and calls between
// steps give the same game, bit for bit. The game holds no global state and
// allocates nothing after it is built.
#pragma once

#include "Brick.h"
#include "Random.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dovrane {

class BrickGrid;
struct GameContact; // one contact of the ball during a step, inside Game.cpp

// The box of the pixels that the editor's canvas paints for a brick: the
// filled box between the corners (X + 1, Y + 1) and (X + Width - 1,
// Y + Height - 1), both inclusive, in whichever order they come (a Width of 0
// or 1 still paints 3 or 2 pixels), computed in 64 bits and clipped to the
// brick area [0, 360) x [0, 401). Empty (nullopt) when nothing of it lies
// there. Hardness is not looked at.
std::optional<PixelBox> BrickBox(const Brick& brick);

// One brick in play.
struct PlayBrick {
    int slot = 0;           // its slot in the table, 0..480
    PixelBox box;           // as BrickBox gives it
    std::int32_t color = 0; // the slot's Color, 0x00BBGGRR
    int startHardness = 0;  // its Hardness when the game began, 1..255
    int hardness = 0;       // what is left; 0 once it is gone
};

struct GameStats {
    int bricksAtStart = 0;       // bricks in play when the game began
    int bricksLeft = 0;          // bricks with hardness left
    int totalHardness = 0;       // sum of startHardness over the bricks in play
    std::int64_t hits = 0;       // brick hits so far; each takes 1 from one brick
    std::int64_t paddleHits = 0; // contacts with the paddle's top
    int livesLost = 0;           // balls lost at the bottom
    std::int64_t steps = 0;      // steps taken with the ball in play (not waiting)
    bool cleared = false;        // no brick left; the game has stopped

    // Game time: the time the ball has been in play, steps / 240.
    double seconds() const;
};

// Game time as minutes, seconds and tenths, the rest cut off as a clock
// shows it: 187.59 gives "3:07.5".
std::string GameClock(double seconds);

struct GameOptions {
    // Seeds the game's generator: auto play's aim offsets and the angles of
    // launch() without an angle.
    std::uint64_t seed = 0;
    // Multiplies the speeds of the ball and the paddle: 1 moves the ball at
    // 300 px/s. Clamped to [1/1024, 10000]; not a number counts as 1.
    double speedFactor = 1;
    // The paddle's top speed, in px/s at speed factor 1. Not clamped other
    // than to be at least 0; not a number counts as the default.
    double paddleSpeed = 600;
    bool autoPlay = false;
};

class Game {
  public:
    static constexpr int FieldWidth = GridPixelWidth; // 360: the walls stand at the grid's sides
    static constexpr int FieldHeight = 520;
    static constexpr int BrickAreaHeight = CanvasHeight; // 401: canvas rows 0..400
    static constexpr int PaddleWidth = 60;
    static constexpr int PaddleHeight = 8;
    static constexpr int PaddleTop = FieldHeight - 20 - PaddleHeight; // 492
    static constexpr int BallSize = 6;
    static constexpr double BallSpeed = 300; // px/s at speed factor 1
    static constexpr int StepsPerSecond = 240;
    static constexpr double StepSeconds = 1.0 / StepsPerSecond;
    static constexpr double MaxAngleDegrees = 70; // from straight up
    static constexpr double AimRange = 30;        // auto play's aim offsets, +-px

    struct Ball {
        double x = 0; // top-left corner
        double y = 0;
        double dx = 0; // unit direction of travel
        double dy = -1;
        bool waiting = true; // on the paddle, waiting for a launch
    };

    // Takes the bricks from the table (a copy: later edits of the table do
    // not reach the game). The paddle starts in the middle, the ball waits on
    // it.
    explicit Game(const BrickTable& table, const GameOptions& options = {});
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Launches a waiting ball at `degrees` from straight up, positive to the
    // right, clamped to +-70 (not a number counts as 0). Does nothing while
    // the ball is moving or once the stage is cleared.
    void launch(double degrees);
    // Launches at an angle drawn from the game's generator, uniform in
    // [-70, 70).
    void launch();

    // Puts the ball at (x, y), moving along (dx, dy) (made a unit vector and
    // taken as it is, however flat): for tests, and for tools that start a
    // game from a given moment. Refused (false, nothing changes) when the
    // ball would overlap a brick or the paddle or lie beyond the walls or the
    // bottom, for a zero or non-finite direction, and once the stage is
    // cleared.
    bool placeBall(double x, double y, double dx, double dy);

    // Where the paddle's centre should go; it moves there at its top speed
    // during the next steps, stopping at the walls and at a ball beside it.
    // Far targets (even infinite ones) just move it to the wall; not a number
    // is ignored. Auto play overrides the target at every step.
    void setPaddleTarget(double centreX);

    void setAutoPlay(bool on);
    bool autoPlay() const { return autoPlay_; }
    void setSpeedFactor(double factor);
    double speedFactor() const { return speedFactor_; }

    // One step of 1/240 s: the paddle moves, a waiting ball rides on it (or
    // is launched in auto play), a moving ball travels its distance. Does
    // nothing once the stage is cleared.
    void step();

    // Every brick that was in play at the start, in slot order, with what is
    // left of its hardness (0: gone).
    const std::vector<PlayBrick>& bricks() const { return bricks_; }
    double paddleX() const { return paddleX_; } // left edge; top is PaddleTop
    const Ball& ball() const { return ball_; }
    double ballSpeed() const { return BallSpeed * speedFactor_; } // px/s
    const GameStats& stats() const { return stats_; }

  private:
    void moveBall(double distance);
    void movePaddle();
    void placeBallOnPaddle();
    void gatherCandidates(double limit);
    bool earliestContact(double limit);
    void bounce(double t);
    void chooseFreeDirection(double& dx, double& dy) const;
    void hitBrick(int index);
    void loseBall();

    double speedFactor_ = 1;
    double paddleSpeed_ = 600;
    bool autoPlay_ = false;
    SplitMix64 random_;
    double aim_ = 0;

    std::vector<PlayBrick> bricks_;
    std::unique_ptr<BrickGrid> grid_;
    std::vector<std::uint32_t> seen_; // per brick: the last query that listed it
    std::uint32_t query_ = 0;
    std::vector<int> candidates_;       // bricks near the current piece of path
    std::vector<GameContact> contacts_; // contacts at the earliest moment

    double paddleX_ = 0;
    double paddleTarget_ = 0; // of the centre
    Ball ball_;
    GameStats stats_;
};

} // namespace dovrane
