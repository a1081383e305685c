// Playing a stage many times with a player, without a window, on every
// processor, and summing up how it plays.
//
// A run is one game from the start until the stage is cleared, the balls
// run out (game over) or the time limit of game time passes. Figures are
// over all runs: a run that did not clear counts as taking longer than the
// limit, so a quantile that falls on such runs is "beyond the limit" (an
// empty optional), never a time below it.
#pragma once

#include "Brick.h"
#include "Game.h"
#include "GameSettings.h"
#include "PlayerRegistry.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace dovrane {

// The longest time limit, in seconds of game time: about 116 days, so that
// the steps of a run fit 32 bits.
inline constexpr double MaxTimeLimitSeconds = 1e7;

struct SimulationOptions {
    int runs = 100;         // fewer than 0 counts as 0
    std::uint64_t seed = 0; // with the run's index, seeds each run
    // Game time per run, in seconds: more than 0 and at most
    // MaxTimeLimitSeconds. The default is two hours.
    double timeLimitSeconds = 7200;
    unsigned threads = 0; // 0: one per processor; never more than runs
    // Who plays; its parameters must be valid (PlayerProblem).
    PlayerRecord player = CasualPlayer();
    GameSettings settings; // must be valid (SettingsProblem)
    // Whether to keep, per run, when each brick fell, for the figures per
    // brick (SimulationResult::bricks): 4 bytes per brick in play per run.
    bool brickFigures = false;
    // When set and true, each game stops between two steps and no further
    // game starts: SimulateStage returns soon (a step takes well under a
    // microsecond) with the runs that finished.
    const std::atomic<bool>* stop = nullptr;
    // When set, called after each run that finished with the runs finished
    // so far and the runs to play, from whichever thread played it, one call
    // at a time.
    std::function<void(int done, int total)> progress;
    // When set, each run is recorded (Recording.h) and its recording handed
    // over when it ends, with the run's index, from whichever thread played
    // it, perhaps at the same time as others.
    std::function<void(int index, std::string recording)> recorded;
};

// One run.
struct RunResult {
    // GameStats::steps of a brick that stood until the end of the run.
    static constexpr std::uint32_t NotFallen = std::numeric_limits<std::uint32_t>::max();

    bool cleared = false;
    bool gameOver = false;  // the last ball fell; neither this nor cleared: the time ran out
    bool stopped = false;   // stopped by SimulationOptions::stop before its end
    std::int64_t steps = 0; // with the ball in play; seconds = steps / 240
    std::int64_t hits = 0;  // brick hits
    int livesLost = 0;
    // Steps spent on the last tenth of the total hardness: from the step in
    // which the hardness left first came down to a tenth of the total
    // (rounded up; at least 1) to the end. -1 unless the run cleared.
    std::int64_t lastTenthSteps = -1;
    // Per brick in play (in slot order): the step when it fell, or
    // NotFallen. Empty unless SimulationOptions::brickFigures.
    std::vector<std::uint32_t> fellAtStep;

    double seconds() const;
};

// A brick and how it fared over the runs.
struct BrickFigures {
    int slot = 0;
    int hardness = 0;     // at the start
    bool inReach = true;  // false: behind the right wall, never in play
    double fellShare = 0; // the share of runs in which it fell, 0..1
    // Median game time until it fell, counting the runs in which it stood as
    // longer than the limit; empty when the median falls on those.
    std::optional<double> medianFallSeconds;
};

struct SimulationResult {
    std::string player; // its key
    GameSettings settings;
    double timeLimitSeconds = 0;
    int bricksInPlay = 0;
    int bricksOutOfReach = 0;
    int totalHardness = 0; // of the bricks in play
    // No brick in play (an empty stage, or every brick out of reach): no
    // game was played and every figure below is empty or 0.
    bool nothingToPlay = false;
    // SimulationOptions::stop ended the simulation: the figures are over the
    // runs that finished before, which depend on timing.
    bool stopped = false;

    int runs = 0; // runs that finished
    int clearedRuns = 0;
    int gameOverRuns = 0;
    // How the runs ended, as shares of the runs (0 when there are none):
    // cleared, the balls ran out, the time limit passed. They add up to 1.
    double clearedShare = 0;
    double gameOverShare = 0;
    double timeLimitShare = 0;
    // Game time to clear: the 10 %, 50 % and 90 % quantiles over all runs,
    // a run that did not clear counting as longer than the limit. Empty
    // when the quantile falls on such runs (or there are no runs).
    std::optional<double> p10ClearSeconds;
    std::optional<double> medianClearSeconds;
    std::optional<double> p90ClearSeconds;
    // The median game time of the runs that cleared, those alone; empty
    // when none did.
    std::optional<double> medianClearSecondsOfCleared;
    // Balls lost per minute of game time, over all runs together.
    double ballsLostPerMinute = 0;
    // The share of the total hardness that the runs removed, together: 1
    // when every run cleared.
    double hardnessRemovedShare = 0;
    // Median game time spent on the last tenth of the hardness
    // (RunResult::lastTenthSteps), a run that did not clear counting as
    // longer than any that did; empty when the median falls on those.
    std::optional<double> lastTenthSeconds;
    // Brick hits per run, median over all runs. A cleared run has always
    // made exactly totalHardness hits.
    double medianHits = 0;
    // Per brick, in play or out of reach, in slot order; empty unless
    // SimulationOptions::brickFigures.
    std::vector<BrickFigures> bricks;
    std::vector<RunResult> perRun; // the runs that finished, in run order
};

// Empty when the options can be simulated; else what is wrong, as one line
// of text. Not a number and infinities are never in range.
std::string SimulationProblem(const SimulationOptions& options);

// The seed of run `index`: the same for a seed and index whatever the number
// of threads or runs, and the same for every player.
std::uint64_t RunSeed(std::uint64_t seed, std::uint64_t index);

// The game a run with that seed plays: the options' rules and player, the
// player's paddle speed, speed factor 1.
GameOptions RunGameOptions(const SimulationOptions& options, std::uint64_t seed);

// Run `index` alone, as SimulateStage plays it (the same result on any
// thread): for callers that hand out the runs themselves. Throws
// std::invalid_argument for options that SimulationProblem refuses.
RunResult PlayRun(const BrickTable& table, const SimulationOptions& options, int index);

// Sets the shares of how the runs ended from result.runs, clearedRuns and
// gameOverRuns (all 0 without runs).
void SetRunShares(SimulationResult& result);

// The figures over runs played with these options (the runs in any order;
// perRun keeps it). Throws std::invalid_argument as PlayRun does.
SimulationResult Summarize(const BrickTable& table, const SimulationOptions& options,
                           std::vector<RunResult> runs);

// Plays the stage options.runs times on up to options.threads threads, the
// calling thread among them; a thread that cannot be started is not used.
// Each run depends only on the table, the options and its index, so the
// figures are the same for any number of threads. A stage with nothing to
// play plays no game. Throws std::invalid_argument as PlayRun does, and
// std::bad_alloc when the memory runs out (perRun takes about 64 bytes per
// run, and 4 per brick per run with brickFigures).
SimulationResult SimulateStage(const BrickTable& table, const SimulationOptions& options = {});

// The q-quantile (0 <= q <= 1) of the values, interpolating linearly between
// the two nearest ranks (the median of 1, 2, 3, 4 is 2.5). Empty input: 0.
// Throws std::invalid_argument for a q or a value that is not a number.
double Quantile(std::vector<double> values, double q);

// The same where some values lie beyond a limit (empty optionals), above
// every known value: empty when the quantile falls on or between such
// values. Empty input: empty.
std::optional<double> CensoredQuantile(std::vector<std::optional<double>> values, double q);

} // namespace dovrane
