// The playtest game: a ball, a paddle and the bricks of one stage, stepped at
// a fixed rate. Plain C++ with no window: the play window draws from the
// state below and feeds its input in between steps; the simulation lets a
// player (Player.h) play it as fast as it goes.
//
// The field is 360 x 520 pixels: the 360 x 400 brick area with 120 pixels
// below it. Walls on the left (x = 0), right (x = 360) and top (y = 0); the
// bottom is open. Coordinates are canvas pixels, x to the right, y down.
//
// Rules:
// - Bricks are the slots 0..480 whose Hardness is not 0, each with the box
//   that the editor's canvas paints for it (BrickBox), clipped to the brick
//   area. A brick whose box is empty there is not in play; of those, a brick
//   that the canvas draws only in its last column, x = 360, stands behind
//   the right wall and is counted as out of reach. A hit takes 1 from its
//   hardness; at 0 it is gone.
// - The paddle is 8 px high, settings.paddleWidth wide (60 by default), with
//   its top at y = 492 (its bottom 20 px above the field's bottom), and
//   moves sideways between the walls towards a target at a limited speed.
//   The ball is 6 x 6 and moves at settings.ballSpeed (300 px/s by default)
//   times the speed factor; each contact with the paddle's top multiplies
//   that by 1 + settings.speedUp, up to settings.speedCap times ballSpeed.
// - The ball waits on the middle of the paddle until it is launched. It
//   bounces off the walls, the bricks and the paddle. On the paddle's top,
//   where it meets the paddle sets the outgoing angle: the middle sends it
//   straight up, a ball centred over either end of the paddle or beyond it
//   leaves 70 degrees from straight up, and the angle runs linearly between.
//   So no ball leaves the paddle flatter than 20 degrees from horizontal.
// - A ball whose top passes y = 520 is lost: the lives-lost counter goes up,
//   the ball waits on the paddle again and its speed is ballSpeed again.
//   When that was the last of settings.balls, the game is over: it stops,
//   the stage not cleared (GameStats::gameOver). With UnlimitedBalls it
//   goes on for ever.
// - The stage is cleared when every brick in play is gone; the game then
//   stops. A stage with no brick in play has nothing to play: it is never
//   cleared, and the game does not start.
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
// - One brick takes the hit per moment: of the bricks touched, the one that
//   covers most of the ball's side that touches it (a brick met at a corner
//   alone covers none of it); of bricks covering equally much (within 1e-9
//   px), the one in the highest slot, which the canvas draws on top.
// - The direction so chosen must not run into another face or corner that
//   the ball touches at that place (a corner beside a wall, a gap exactly the
//   ball's size). If it does, the ball takes the first open one of: x
//   turned, y turned, both turned; then straight up or down.
// - The ball never leaves a contact flatter than the paddle rule's flattest
//   angle: a direction whose vertical part is less than cos 70 degrees (a
//   ball placed flat, or one left with no way out but sideways) gets that
//   vertical part, upwards if that way is open, else downwards, keeping its
//   horizontal sign where it has one. Only a ball squeezed in a gap of its
//   own height, closed above and below, leaves along the gap sideways, and
//   takes the vertical part at its next contact.
// - At most 1024 contacts per step; the rest of a step's distance after that
//   is dropped (only a ball trapped at enormous speed gets there).
//
// A player (Player.h) may move the paddle: it decides the target and the
// launches before each step, and the paddle moves no faster than its hand.
// Without one the caller does, at GameOptions::paddleSpeed.
//
// Everything is deterministic: the same table, options and calls between
// steps give the same game, bit for bit, on every x86-64 processor and build
// (GameMath.h). The game holds no global state and allocates nothing after
// it is built.
//
// Not a number and infinities are refused everywhere: the constructor throws
// std::invalid_argument for them, and the setters return false and change
// nothing.
#pragma once

#include "Brick.h"
#include "GameSettings.h"
#include "GameView.h"
#include "Player.h"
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
    // The last ball of the rules fell; the game has stopped.
    bool gameOver = false;

    // No brick in play: nothing to play, the game never starts.
    bool nothingToPlay() const { return bricksAtStart == 0; }
    // Game time: the time the ball has been in play, steps / 240.
    double seconds() const;
};

// The version of the game's physics, its players and the figures' code:
// raised whenever the same stage, rules, player and seeds can give another
// trajectory or another figure, so that figures kept from before
// (FigureCache.h) are never shown and recordings of another
// physics (Recording.h) are not played again. The pinned figures of the game's tests
// name it.
inline constexpr int FiguresVersion = 1;

struct GameOptions {
    // Seeds the game's generator: the players' draws and the angles of
    // launch() without an angle.
    std::uint64_t seed = 0;
    // The rules: ball speed, speed-up, paddle width. Must be valid
    // (SettingsProblem); the constructor throws otherwise.
    GameSettings settings;
    // Multiplies the speeds of the ball and the paddle (a slow or fast
    // motion of the same game): 1 moves the ball at settings.ballSpeed.
    // Clamped to [1/1024, 10000]; must be finite.
    double speedFactor = 1;
    // The paddle's top speed while the caller moves it, in px/s at speed
    // factor 1; negative counts as 0. Plus infinity means no limit: the
    // paddle is at its target after one step (the play window's mouse). Not
    // a number or minus infinity is refused. A player moves it at its own
    // (PlayerParameters::paddleSpeed).
    double paddleSpeed = 600;
    // Who moves the paddle; empty: the caller. Must be valid
    // (PlayerProblem); the constructor throws otherwise.
    std::optional<PlayerParameters> player;
};

class Game {
  public:
    static constexpr int FieldWidth = GameField::Width;
    static constexpr int FieldHeight = GameField::Height;
    static constexpr int BrickAreaHeight = GameField::BrickAreaHeight;
    // The default paddle width (GameSettings); a game's own is paddleWidth().
    static constexpr int PaddleWidth = 60;
    static constexpr int PaddleHeight = GameField::PaddleHeight;
    static constexpr int PaddleTop = GameField::PaddleTop;
    static constexpr int BallSize = GameField::BallSize;
    // The default ball speed in px/s (GameSettings); a game's own is ballSpeed().
    static constexpr double BallSpeed = 300;
    static constexpr int StepsPerSecond = GameField::StepsPerSecond;
    static constexpr double StepSeconds = 1.0 / StepsPerSecond;
    static constexpr double MaxAngleDegrees = GameField::MaxAngleDegrees;

    using Ball = GameBall;

    // Takes the bricks from the table (a copy: later edits of the table do
    // not reach the game). The paddle starts in the middle, the ball waits on
    // it. Throws std::invalid_argument for options that are refused (see
    // GameOptions).
    explicit Game(const BrickTable& table, const GameOptions& options = {});
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Launches a waiting ball at `degrees` from straight up, positive to the
    // right, clamped to +-70. Refused (false) while the ball is moving, once
    // the game is over, and for not a number or infinities.
    bool launch(double degrees);
    // Launches at an angle drawn from the game's generator, uniform in
    // [-70, 70).
    bool launch();
    // The angle of the last launch from straight up, in degrees, as it was
    // taken (clamped to +-70): launch(launchDegrees()) sends a ball off
    // exactly as that launch did. 0 before the first.
    double launchDegrees() const { return launchDegrees_; }

    // Puts the ball at (x, y), moving along (dx, dy) (made a unit vector and
    // taken as it is, however flat, until its next contact): for tests, and
    // for tools that start a game from a given moment. Refused (false,
    // nothing changes) when the ball would overlap a brick or the paddle or
    // lie beyond the walls or the bottom, for a zero or non-finite direction
    // or place, and once the game is over.
    bool placeBall(double x, double y, double dx, double dy);

    // Where the paddle's centre should go; it moves there at its top speed
    // during the next steps, stopping at the walls and at a ball beside it.
    // Far targets just move it to the wall. Refused (false) for not a number
    // and infinities. A player overrides the target at every step.
    bool setPaddleTarget(double centreX);
    // Where the paddle's centre is heading: the last target set, by the
    // caller or by the player's last move.
    double paddleTarget() const { return paddleTarget_; }

    // Who moves the paddle from the next step on; empty: the caller. A new
    // player (other parameters than now) starts afresh from the game as it
    // stands. Refused (false, nothing changes) for parameters that
    // PlayerProblem refuses.
    bool setPlayer(const std::optional<PlayerParameters>& player);
    // The parameters of the player on; null when the caller moves the paddle.
    const PlayerParameters* player() const;
    // On: the random player, unless a player is already on; off: no player.
    void setAutoPlay(bool on);
    bool autoPlay() const { return player_.has_value(); }

    // Refused (false) for not a number and infinities; else clamped to
    // [1/1024, 10000].
    bool setSpeedFactor(double factor);
    double speedFactor() const { return speedFactor_; }

    // One step of 1/240 s: the player (if any) decides, the paddle moves, a
    // waiting ball rides on it (or is launched), a moving ball travels its
    // distance. Does nothing once the game is over.
    void step();
    // One step with a move given as a player would make it (the player, if
    // any, is not asked): the paddle heads for move.paddleTarget at the
    // speed step() would move it, and a waiting ball rides on it and is then
    // launched if move.launch is set. So a recorded game plays again step
    // for step.
    void step(const PlayerMove& move);

    // Cleared, over for want of balls, or nothing to play: step() does
    // nothing any more.
    bool over() const { return stats_.cleared || stats_.gameOver || stats_.nothingToPlay(); }
    // The balls not lost yet, the one in play or waiting among them: the
    // rules' balls at the start, 0 once the game is over; empty with
    // UnlimitedBalls.
    std::optional<int> ballsLeft() const;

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
    // The seed the game was made with (GameOptions::seed).
    std::uint64_t seed() const { return seed_; }
    // What a player sees now.
    GameView view() const;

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

    GameSettings settings_;
    std::uint64_t seed_ = 0;
    double speed_ = 300; // the ball's speed at speed factor 1, px/s
    double speedFactor_ = 1;
    double paddleSpeed_ = 600;
    SplitMix64 random_;
    std::optional<Player> player_;

    std::vector<PlayBrick> bricks_;
    std::vector<int> outOfReach_;
    std::unique_ptr<BrickGrid> grid_;
    std::vector<std::uint32_t> seen_; // per brick: the last query that listed it
    std::uint32_t query_ = 0;
    std::vector<int> candidates_;       // bricks near the current piece of path
    std::vector<GameContact> contacts_; // contacts at the earliest moment

    double paddleX_ = 0;
    double paddleTarget_ = 0; // of the centre
    double launchDegrees_ = 0;
    Ball ball_;
    GameStats stats_;
};

} // namespace dovrane
