// Players that play the game by themselves: each looks at the game's state
// before every step and says where the paddle should go and when to launch.
// They see what a person sees (the ball, the paddle, the bricks: GameView.h),
// and they draw every random number from the game's own generator, so that a
// game's seed fixes everything they do. A player is its parameters; who has
// which (the expert, the casual player, ...) is the registry's business
// (PlayerRegistry.h).
//
// Two models of play:
// Chaser (the random player): the old auto play, kept for comparison. It
//   sees at once and never predicts: the paddle's centre chases the ball's
//   centre minus an aim offset drawn uniformly from +-aimRangePx at the
//   start and after each contact with the paddle's top. It launches at
//   once, at an angle drawn uniformly from [-70, 70) degrees.
// Person (expert and casual): a person, by reaction time and precision.
//   The player looks at the ball whenever its course changes (a contact)
//   and again every lookSeconds; what a look decides moves the paddle a
//   reaction time later. Looking at a ball on its way up, it heads for the
//   ball's centre. Looking at a falling ball, it predicts where the ball's
//   centre meets the paddle's line (y = 489, the ball touching the paddle's
//   top), bouncing off the side walls and ignoring bricks on the way, with
//   an error; picks a brick to aim at, the lowest brick left (of equally low
//   ones, the nearest across); works out where on the paddle the ball must
//   land to leave towards that brick's underside, no farther from the
//   middle than maxAimOffset allows; and sends the paddle there, with an
//   error of the hand. A waiting ball is launched at once, at that brick,
//   with the hand's error turned into degrees as the paddle rule turns it.
//   Errors are drawn from a triangular distribution over +-bound (most
//   often near 0): the sum of two uniform numbers.
// Either moves the paddle no faster than its hand's top speed, paddleSpeed.
//
// A person's hand: with moveSeconds or moveSecondsPerBit above 0, a new
// decision does not place the paddle's target at once. The hand starts from
// where it is, at rest, towards the new place, along a minimum-jerk path
// (x0 + D (10 u^3 - 15 u^4 + 6 u^5) at a share u of the movement's time),
// which takes moveSeconds + moveSecondsPerBit * log2(1 + D / HandTargetPx)
// seconds for a distance of D px (Fitts' law); a decision on the way starts
// a new movement from where the hand then is. Both 0: the target jumps, as
// it always did.
#pragma once

#include "GameView.h"
#include "Random.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dovrane {

enum class PlayerModel : unsigned char { Chaser, Person };

struct PlayerParameters {
    PlayerModel model = PlayerModel::Person;
    // Person: what the player sees at a look moves the paddle
    // reactionSeconds plus a uniform draw from [0, reactionJitterSeconds)
    // later (never earlier than what an earlier look decided).
    double reactionSeconds = 0;
    double reactionJitterSeconds = 0;
    // Person: seconds between looks while the ball's course stays the same.
    double lookSeconds = 0;
    // Person: bound of the error of the predicted place where the ball meets
    // the paddle's line, in px: predictionErrorPx, plus predictionErrorPerPx
    // for each px of the ball's path still to travel to that line, times the
    // ball's speed over 300 px/s. So it grows with the distance and the
    // speed, and a player who looks late guesses worse.
    double predictionErrorPx = 0;
    double predictionErrorPerPx = 0;
    // Person: bound of the hand's error, in px: how far from the place the
    // player meant the paddle's centre ends up.
    double aimErrorPx = 0;
    // Person: how far from the paddle's middle the player means the ball to
    // land, as a share of half the paddle's width (1: the ball's centre over
    // the paddle's end, the steepest angle, 70 degrees): it bounds the
    // angles the player aims at, and keeps a margin against its errors.
    double maxAimOffset = 0;
    // Chaser: its aim offsets are uniform in +-aimRangePx.
    double aimRangePx = 0;
    // The hand's top speed: the paddle moves at most this many px per second
    // (at speed factor 1). Plus infinity: no limit.
    double paddleSpeed = 600;
    // Person: the hand's movement time, a + b log2(1 + D / HandTargetPx)
    // seconds for a move of D px (a = moveSeconds, b = moveSecondsPerBit).
    double moveSeconds = 0;
    double moveSecondsPerBit = 0;

    friend bool operator==(const PlayerParameters&, const PlayerParameters&) = default;
};

// Empty when a player with these parameters can play; else what is wrong
// with the first one that cannot, as one line of text. Not a number and
// infinities (but a paddle speed of plus infinity) are never in range.
std::string PlayerProblem(const PlayerParameters& parameters);

// The random player: aim offsets uniform in +-30 px.
inline constexpr PlayerParameters RandomParameters{
    .model = PlayerModel::Chaser,
    .aimRangePx = 30,
};

// A quick, precise player: reacts in 0.15 to 0.20 s (a trained person's
// simple reaction time), looks every 0.05 s, predicts within 0.5 px plus
// 1 % of the path still to go, places the paddle within 0.5 px (about 1.2
// degrees of the outgoing angle on a 60 px paddle), aims up to 0.9 of the
// half width (63 degrees).
inline constexpr PlayerParameters ExpertParameters{
    .reactionSeconds = 0.15,
    .reactionJitterSeconds = 0.05,
    .lookSeconds = 0.05,
    .predictionErrorPx = 0.5,
    .predictionErrorPerPx = 0.01,
    .aimErrorPx = 0.5,
    .maxAimOffset = 0.9,
};

// A typical player: reacts in 0.30 to 0.45 s, looks every 0.2 s, predicts
// within 4 px plus 25 % of the path still to go (so at 300 px/s, looking
// 0.4 s before the ball arrives, within 34 px: a miss now and then), places
// the paddle within 8 px (about 19 degrees on a 60 px paddle), aims up to
// half the half width (35 degrees) and keeps the rest as a margin.
inline constexpr PlayerParameters CasualParameters{
    .reactionSeconds = 0.30,
    .reactionJitterSeconds = 0.15,
    .lookSeconds = 0.2,
    .predictionErrorPx = 4,
    .predictionErrorPerPx = 0.25,
    .aimErrorPx = 8,
    .maxAimOffset = 0.5,
};

// The width (px) of the place a hand moves the paddle's target to, in its
// movement time's law: about the spread of a person's hand (an error of
// +-12 px at most has a standard deviation under 5 px; Fitts' effective
// width is about four of those).
inline constexpr double HandTargetPx = 10;

// The share of a minimum-jerk movement covered at a share u of its time
// (0 before it starts, 1 after it ends).
double MinimumJerk(double u);

// The seconds a hand with these parameters takes to move `distance` px.
double HandSeconds(const PlayerParameters& parameters, double distance);

// The ball's speed at which the prediction error is as given above.
inline constexpr double PlayerReferenceSpeed = 300;

// Where the ball's centre is when the ball touches the paddle's top.
inline constexpr double PaddleLineY = GameField::PaddleTop - GameField::BallSize / 2.0;

// Where a ball's centre that would reach x = raw on an open field reaches
// it between the side walls, bouncing off them.
double FoldAcrossField(double raw);
// The brick a person aims at from a ball centred at x: the lowest one
// standing, of equally low ones the nearest across (the first in slot order
// on a tie). -1 when none stands.
int LowestBrick(const std::vector<PlayBrick>& bricks, double x);
// The angle from straight up (degrees) of the way from a ball centred at
// (x, PaddleLineY) to the underside of the brick, where the ball's top
// touches its bottom face in the middle.
double AngleToBrick(const PlayBrick& brick, double x);

// What a player does before one step.
struct PlayerMove {
    double paddleTarget = 0; // where the paddle's centre should go
    bool launch = false;     // launch a waiting ball
    // At this angle from straight up (degrees, positive to the right);
    // empty: at an angle drawn from the game's generator.
    std::optional<double> launchDegrees;
};

class Player {
  public:
    // A player taking over the game as it stands; a chaser draws its first
    // aim offset. The parameters must be valid (PlayerProblem).
    Player(const PlayerParameters& parameters, const GameView& game, SplitMix64& random);

    const PlayerParameters& parameters() const { return parameters_; }

    // Looks at the game before its next step and says what to do. Draws
    // from `random`, the game's generator, only.
    PlayerMove move(const GameView& game, SplitMix64& random);

  private:
    struct Plan {
        std::int64_t at = 0; // the tick from which it moves the paddle
        double target = 0;
    };
    static constexpr std::size_t MaxPlans = 32;

    PlayerMove moveChaser(const GameView& game, SplitMix64& random);
    void look(const GameView& game, SplitMix64& random);
    double launchAngle(const GameView& game, SplitMix64& random);
    void schedule(double target, SplitMix64& random);
    double handAt() const;

    PlayerParameters parameters_;
    std::int64_t tick_ = 0; // steps seen
    double target_ = 0;     // the paddle's centre, as last decided
    // The chaser.
    double aim_ = 0;
    std::int64_t paddleHits_ = 0;
    // A person: the course last seen, the next look, the brick aimed at on
    // this course (an index into the game's bricks, or -1), and the
    // decisions still on their way to the hand, oldest first.
    double seenDx_ = 0, seenDy_ = 0;
    bool seenWaiting_ = true;
    std::int64_t nextLook_ = 0;
    int aimBrick_ = -1;
    std::array<Plan, MaxPlans> plans_{};
    std::size_t firstPlan_ = 0, planCount_ = 0;
    std::int64_t lastPlanAt_ = 0;
    // The hand (with a movement time): from where, to where, from which
    // tick and over how many ticks its movement goes.
    double handFrom_ = 0, handTo_ = 0;
    std::int64_t handStart_ = 0;
    double handTicks_ = 0;
};

} // namespace dovrane
