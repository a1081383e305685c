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
// - Moves: the paddle's speed at a 60th of a second; its top speed is the
//   95th percentile.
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
        };
        std::vector<Plan> plans;
    };
    std::vector<Arrival> arrivals;
    // The paddle's speeds in px/s at a 60th of a second while it moved.
    struct Move {
        double speed = 0;
        int minute = 0;
    };
    std::vector<Move> moves;
};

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
    // predictionErrorPerPx, aimErrorPx, maxAimOffset, paddleSpeed.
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
