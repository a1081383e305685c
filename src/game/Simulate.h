// Playing a stage many times in auto play, without a window, on every
// processor, and summing up how it plays.
#pragma once

#include "Brick.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace dovrane {

struct SimulationOptions {
    int runs = 100;                // fewer than 0 counts as 0
    std::uint64_t seed = 0;        // with the run's index, seeds each run
    double timeLimitSeconds = 600; // game time per run; clamped to [0, 1e9], not a number is 0
    unsigned threads = 0;          // 0: one per processor; never more than runs
};

// One run: a game in auto play from the start until the stage is cleared or
// the time limit is reached.
struct RunResult {
    bool cleared = false;
    std::int64_t steps = 0; // with the ball in play; seconds = steps / 240
    std::int64_t hits = 0;  // brick hits
    int livesLost = 0;

    double seconds() const;
};

struct SimulationResult {
    int runs = 0;
    int clearedRuns = 0;
    double clearedShare = 0; // clearedRuns / runs; 0 when there are no runs
    // Game time to clear, over the cleared runs only; empty when no run
    // cleared the stage.
    std::optional<double> medianClearSeconds;
    std::optional<double> p90ClearSeconds;
    // Brick hits per run, median over all runs (cleared or not). A cleared
    // run has always made exactly totalHardness hits.
    double medianHits = 0;
    int bricksInPlay = 0;
    int totalHardness = 0;         // of the bricks in play
    std::vector<RunResult> perRun; // in run order
};

// The seed of run `index`: the same for a seed and index whatever the number
// of threads or runs.
std::uint64_t RunSeed(std::uint64_t seed, std::uint64_t index);

// One run alone, as SimulateStage plays it.
RunResult PlayRun(const BrickTable& table, std::uint64_t runSeed, std::int64_t stepLimit);

// Plays the stage options.runs times on up to options.threads threads, the
// calling thread among them; a thread that cannot be started is not used.
// Each run depends only on the table, the seed and its index, so the figures
// are the same for any number of threads. Throws std::bad_alloc when the
// memory runs out (perRun takes 32 bytes per run).
SimulationResult SimulateStage(const BrickTable& table, const SimulationOptions& options = {});

// The q-quantile (0 <= q <= 1) of the values, interpolating linearly between
// the two nearest ranks (the median of 1, 2, 3, 4 is 2.5). Empty input: 0.
double Quantile(std::vector<double> values, double q);

} // namespace dovrane
