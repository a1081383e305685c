// A player fitted to recorded play (Recording.h): from what the recordings
// show after each change of the ball's course, the parameters of a person
// (Player.h) that plays as the recorded player did.
//
// What is measured, per game (Observe):
// - Turns: the ball turns from rising to falling, towards a landing point on
//   the paddle's line at least TurnGapPx across from where the ball and the
//   paddle's target were heading. The paddle's target then starts towards
//   it: the latency is the time from the turn to the start of the movement
//   of the target that first passes TurnMarginPx beyond where the paddle was
//   heading (the start of a movement is read from the target's velocity at a
//   60th of a second, and a smooth hand's slow start is traced back to where
//   its velocity began to rise). Reaction time and its spread come from the
//   low quantiles of the latencies: for a reaction of r plus a uniform draw
//   from [0, j), the p-quantile is r + p j, and late detections (a first
//   move that fell short of the margin) only touch the upper ones.
// - Approaches: after that first move, until the ball arrives, every new
//   movement of the target is a correction from a later look: the look
//   interval is the time from the first move to the arrival over the
//   corrections counted in it.
// - Arrivals: where the ball meets the paddle's line, its centre against the
//   paddle's centre. Where on the paddle the ball is taken, against the
//   angle towards the lowest brick standing, gives the aim range (least
//   squares over the offsets the paddle rule turns into angles); what is
//   left is the error, whose spread grows with the ball's path from the last
//   look that moved the paddle: prediction error (base and per px) and the
//   hand's error by maximum likelihood (a normal error of the variance that
//   the two triangular errors give), the hand's alone where the paddle stood
//   against a wall.
// - Movements: between one start of a movement of the target and the next,
//   the target's path (at the end of each 60th of a second) is fitted by a
//   minimum-jerk path from where it stood (Player.h): the distance D and
//   the time T that explain it best. Those seen past 60 % of their time
//   tell the hand's movement time: T = a + b log2(1 + D / HandTargetPx) by
//   least squares (trimmed of the worst tenth). Each decision on the ball's
//   way down is where its movement was heading: seen far enough, its own
//   fit's end; cut short by the next decision, the end of the path of the
//   fitted hand's time through what was seen (left out when less than a
//   quarter of it was seen). So the errors are read from where the person
//   meant the paddle, not from a paddle still on its way. Only the
//   decisions seen far enough tell the errors, though: a movement cut
//   short still chooses the brick aimed at, but the end drawn out of it
//   errs by a share of its distance, most for the early decisions on long
//   paths, which would make the prediction's error per px. The paddle's
//   place at each arrival is one more decision, of a look half a look
//   interval before the reaction time that ends at the arrival: the last
//   looks' corrections of a few px are too slow to show as movements of
//   their own, and they carry the errors that decide a miss. A hand
//   quicker than a 60th of a second for 100 px cannot be told from a
//   jump: 0, 0.
// - Moves: the paddle's speed at a 60th of a second. Its top speed shows
//   where the paddle lags behind its target or keeps one speed from one
//   60th of a second to the next (a cap or the arrow keys: no hand moves
//   so): the 95th percentile of those speeds; with none of them, the
//   paddle has no top speed of its own (unlimited).
//
// The 90 % intervals are percentile bootstrap intervals over games (with
// fewer than ten games, over their minutes). A parameter with fewer events
// than it needs keeps 初心者's value (CasualParameters), marked so.
//
// Plain C++, no Qt: the command line and the editor fit the same way.
#pragma once

#include "Player.h"
#include "Recording.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dovrane {

inline constexpr double TurnGapPx = 60;
inline constexpr double TurnMarginPx = 12;

// What one recorded game shows of its player.
struct PlayObservations {
    double playedSeconds = 0;
    // Turns: the latency in seconds, and the minute of the game it fell in.
    struct Turn {
        double latency = 0;
        int minute = 0;
    };
    std::vector<Turn> turns;
    // Approaches: seconds from the first move to the arrival, and the
    // corrections seen in them.
    struct Approach {
        double seconds = 0;
        int corrections = 0;
        int minute = 0;
    };
    std::vector<Approach> approaches;
    struct Arrival {
        double offset = 0; // the ball's centre minus the paddle's centre, px
        double land = 0;   // the ball's centre on the paddle's line, px
        double half = 0;   // half the paddle's width
        // The centres across of the lowest bricks standing (of equally low
        // ones, in slot order), and their bottom: a person aims at the one
        // nearest across to where they believe the ball lands.
        std::vector<double> lowestCentres;
        double lowestBottom = 0;
        // Seconds from the last move of the target before the arrival to
        // the arrival, and the ball's path in px from its turn (its whole
        // descent) and speed in px/s.
        double sinceLastMove = 0;
        double descentPath = 0;
        double speed = 0;
        bool missed = false;
        int minute = 0;
        // Where the target stood after each movement on the way: the
        // decisions of the looks that moved it, with the seconds from the
        // start of the movement to the ball's arrival and from the ball's
        // turn to that start.
        struct Plan {
            double target = 0;
            double ahead = 0;
            double afterTurn = 0;
            bool first = false; // the first move towards the landing
            // Whether target is where the movement was heading (its own
            // fit saw it far enough); if not, target is where it got to,
            // and where it was heading depends on the hand's time: from
            // `from`, the distance reach[k] explains what was seen in
            // `seen` seconds for a movement of HandGridSeconds(k).
            bool settled = false;
            double from = 0;
            double seen = 0;
            std::vector<float> reach;
        };
        std::vector<Plan> plans;
    };
    std::vector<Arrival> arrivals;
    // The paddle's speeds in px/s at a 60th of a second while it moved;
    // capped: it lagged behind its target or kept the speed it had.
    struct Move {
        double speed = 0;
        int minute = 0;
        bool capped = false;
    };
    std::vector<Move> moves;
    // The movements of the target seen far enough to tell their time: the
    // distance in px and the seconds the fitted minimum-jerk path takes.
    struct Movement {
        double distance = 0;
        double seconds = 0;
        int minute = 0;
    };
    std::vector<Movement> movements;
};

// The movement times (seconds) the fit tries for a movement of the target:
// from a 240th of a second up, each 14 % longer than the one before.
inline constexpr int HandGridSize = 48;
double HandGridSeconds(int k);

// Reads the events of a recording that ParseRecording accepted.
PlayObservations Observe(const Recording& recording);

// One fitted parameter.
struct FittedParameter {
    // The registry's name of the field (PlayerParameters): "reactionSeconds".
    std::string field;
    double value = 0;
    // The 90 % interval; meaningless unless enough.
    double low = 0, high = 0;
    // Whether the recordings held events enough; if not, value is
    // 初心者's.
    bool enough = false;
    int events = 0;
    int needed = 0;
    // What the events are, plural: "turns of the ball".
    std::string eventsName;
};

struct PlayerFit {
    // In the order of PlayerParameters: reactionSeconds,
    // reactionJitterSeconds, lookSeconds, predictionErrorPx,
    // predictionErrorPerPx, aimErrorPx, maxAimOffset, paddleSpeed,
    // moveSeconds, moveSecondsPerBit.
    std::vector<FittedParameter> parameters;
    PlayerParameters player; // the values above, as a person
    int games = 0;
    double minutes = 0; // of play, the ball in play
};

struct FitOptions {
    int resamples = 200; // bootstrap resamples; 0: no intervals
    std::uint64_t seed = 1;
};

// Fits a person to the observations of the games. Never throws but
// std::bad_alloc; with no game at all, every parameter is 初心者's.
PlayerFit FitPlayer(const std::vector<PlayObservations>& games, const FitOptions& options = {});

} // namespace dovrane
