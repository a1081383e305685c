/*
 * Plays a stage many times with a player and sums up the runs. SimulateStage checks the options
 * and hands run indices to a pool of threads; each thread calls PlayRun with a seed from RunSeed,
 * and the finished runs go to Summarize. Summarize builds a probe game for the stage's own figures
 * and turns the runs into shares, rates and quantiles. CensoredQuantile counts a missing value,
 * such as the clear time of a run that did not clear, as larger than every present one. A shared
 * stop flag is checked before each run and each step, and the runs it cuts short are left out.
 */
#include "Simulate.h"

#include "Game.h"
#include "Random.h"
#include "Recording.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace dovrane {

namespace {

void Require(const SimulationOptions& options) {
    if (const std::string problem = SimulationProblem(options); !problem.empty())
        throw std::invalid_argument("simulation: " + problem);
}

std::int64_t StepLimit(const SimulationOptions& options) {
    // Rounds up, so a limit that is not a whole number of steps still gets its full time rather
    // than one step less.
    return static_cast<std::int64_t>(std::ceil(options.timeLimitSeconds * Game::StepsPerSecond));
}

double Seconds(std::int64_t steps) {
    return static_cast<double>(steps) / Game::StepsPerSecond;
}

// The value at `rank` (0-based) of the values in order, those beyond at the
// end; empty when it is one of those. Reorders `finite`.
std::optional<double> At(std::vector<double>& finite, std::size_t rank) {
    // A rank at or past the present values falls among the missing ones, which all count as
    // larger, so its value is unknown.
    if (rank >= finite.size())
        return std::nullopt;
    // Only the element at rank is put in place; those after it are not smaller, which
    // CensoredQuantile relies on to find the next value up.
    std::nth_element(finite.begin(), finite.begin() + static_cast<std::ptrdiff_t>(rank),
                     finite.end());
    return finite[rank];
}

void RequireQuantile(double q) {
    if (std::isnan(q))
        throw std::invalid_argument("Quantile: q is not a number");
}

} // namespace

double RunResult::seconds() const {
    return Seconds(steps);
}

std::string SimulationProblem(const SimulationOptions& options) {
    // Written as a negation so that a NaN time limit also fails; the first problem found is
    // returned, time limit before player before settings.
    if (!(options.timeLimitSeconds > 0 && options.timeLimitSeconds <= MaxTimeLimitSeconds))
        return "the time limit must be more than 0 and at most 10000000 seconds";
    if (std::string problem = PlayerProblem(options.player.parameters); !problem.empty())
        return problem;
    return SettingsProblem(options.settings);
}

GameOptions RunGameOptions(const SimulationOptions& options, std::uint64_t seed) {
    GameOptions g;
    g.seed = seed;
    g.settings = options.settings;
    g.player = options.player.parameters;
    return g;
}

std::uint64_t RunSeed(std::uint64_t seed, std::uint64_t index) {
    // Mixes the run's index into the base seed, so a run's game depends only on the base seed and
    // its index, not on which thread plays it or when.
    SplitMix64 mix(seed ^ (index * 0xD1B54A32D192ED03u));
    return mix.next();
}

RunResult PlayRun(const BrickTable& table, const SimulationOptions& options, int index) {
    Require(options);
    Game game(table,
              RunGameOptions(options, RunSeed(options.seed, static_cast<std::uint64_t>(index))));
    const GameStats& s = game.stats();
    RunResult r;
    // The last tenth of the hardness starts when at most this much is left.
    const int lastTenth = std::max(1, (s.totalHardness + 9) / 10);
    const std::int64_t lastTenthFrom = s.totalHardness - lastTenth;
    // -1 means not reached yet; when the last tenth is the whole stage (lastTenthFrom of 0 or
    // less) it starts at step 0.
    std::int64_t lastTenthStart = lastTenthFrom <= 0 ? 0 : -1;
    const std::int64_t stepLimit = StepLimit(options);
    const std::atomic<bool>* stop = options.stop;
    // Made before the first step, as GameRecorder refuses a game that has already stepped.
    std::optional<GameRecorder> recorder;
    if (options.recorded)
        recorder.emplace(table, game, options.player.parameters.paddleSpeed, options.player.key);
    // s refers to the game's live stats, so each step's changes show here without reading them
    // again.
    while (!game.over() && s.steps < stepLimit) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            r.stopped = true;
            break;
        }
        game.step();
        if (recorder)
            recorder->Stepped(game);
        // Checked after every step, so the start is the first step whose hits reach the threshold.
        if (lastTenthStart < 0 && s.hits >= lastTenthFrom)
            lastTenthStart = s.steps;
    }
    if (recorder)
        options.recorded(index, recorder->Finish());
    r.cleared = s.cleared;
    r.gameOver = s.gameOver;
    r.steps = s.steps;
    r.hits = s.hits;
    r.livesLost = s.livesLost;
    if (r.cleared)
        r.lastTenthSteps = s.steps - lastTenthStart;
    if (options.brickFigures) {
        r.fellAtStep.reserve(game.bricks().size());
        for (const PlayBrick& b : game.bricks())
            r.fellAtStep.push_back(b.fellAtStep < 0 ? RunResult::NotFallen
                                                    : static_cast<std::uint32_t>(b.fellAtStep));
    }
    return r;
}

// values is taken by copy, so sorting it leaves the caller's vector as it was.
double Quantile(std::vector<double> values, double q) {
    RequireQuantile(q);
    if (values.empty())
        return 0;
    for (const double v : values)
        if (std::isnan(v))
            throw std::invalid_argument("Quantile: a value is not a number");
    std::sort(values.begin(), values.end());
    // Linear between neighbours: for {1, 2, 3, 4} and q 0.5, rank 1.5 gives 2 + (3 - 2) * 0.5 =
    // 2.5; q outside 0 to 1 is clamped.
    const double rank = std::clamp(q, 0.0, 1.0) * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(rank));
    const std::size_t above = std::min(below + 1, values.size() - 1);
    const double fraction = rank - static_cast<double>(below);
    return values[below] + (values[above] - values[below]) * fraction;
}

std::optional<double> CensoredQuantile(std::vector<std::optional<double>> values, double q) {
    RequireQuantile(q);
    if (values.empty())
        return std::nullopt;
    std::vector<double> finite;
    finite.reserve(values.size());
    for (const auto& v : values) {
        if (!v)
            continue;
        if (std::isnan(*v))
            throw std::invalid_argument("Quantile: a value is not a number");
        finite.push_back(*v);
    }
    // The rank is over all values, present and missing. For {5, none, 3, none} and q 0.25: rank
    // 0.75, below 0, low 3, and the next value up 5 gives 4.5; with q 0.5, rank 1.5 gives low 5,
    // but the next value up is missing, so the result is empty.
    const double rank = std::clamp(q, 0.0, 1.0) * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(rank));
    const double fraction = rank - static_cast<double>(below);
    const std::optional<double> low = At(finite, below);
    if (!low || fraction == 0)
        return low;
    // The next value up: the least of those after `below` once it is in place.
    if (below + 1 >= finite.size())
        return std::nullopt;
    const double high =
        *std::min_element(finite.begin() + static_cast<std::ptrdiff_t>(below) + 1, finite.end());
    return *low + (high - *low) * fraction;
}

void SetRunShares(SimulationResult& result) {
    // With no runs every share stays 0 rather than dividing by zero.
    result.clearedShare = result.gameOverShare = result.timeLimitShare = 0;
    if (result.runs <= 0)
        return;
    result.clearedShare = static_cast<double>(result.clearedRuns) / result.runs;
    result.gameOverShare = static_cast<double>(result.gameOverRuns) / result.runs;
    // The runs neither cleared nor over are those that reached the time limit.
    result.timeLimitShare =
        static_cast<double>(result.runs - result.clearedRuns - result.gameOverRuns) / result.runs;
}

SimulationResult Summarize(const BrickTable& table, const SimulationOptions& options,
                           std::vector<RunResult> runs) {
    Require(options);
    SimulationResult result;
    result.player = options.player.key;
    result.settings = options.settings;
    result.timeLimitSeconds = options.timeLimitSeconds;
    // The stage's figures come from a game built from it with seed 0, before any step.
    const Game probe(table, RunGameOptions(options, 0));
    const GameStats& stage = probe.stats();
    result.bricksInPlay = stage.bricksAtStart;
    result.bricksOutOfReach = stage.bricksOutOfReach;
    result.totalHardness = stage.totalHardness;
    result.nothingToPlay = stage.nothingToPlay();
    if (result.nothingToPlay)
        return result;

    // Drops the runs cut short by the stop flag, noting while doing so that one was seen; the
    // predicate is called once per run.
    std::erase_if(runs, [&](const RunResult& r) {
        result.stopped = result.stopped || r.stopped;
        return r.stopped;
    });
    result.runs = static_cast<int>(runs.size());
    std::vector<std::optional<double>> clearSeconds, lastTenth;
    std::vector<double> hits, cleared;
    std::int64_t steps = 0, livesLost = 0, removed = 0;
    for (const RunResult& r : runs) {
        // A run that did not clear counts as a missing clear time, so the median is empty whenever
        // the uncleared runs reach the middle rank.
        clearSeconds.push_back(r.cleared ? std::optional(r.seconds()) : std::nullopt);
        lastTenth.push_back(r.cleared ? std::optional(Seconds(r.lastTenthSteps)) : std::nullopt);
        hits.push_back(static_cast<double>(r.hits));
        steps += r.steps;
        livesLost += r.livesLost;
        removed += r.hits;
        result.clearedRuns += r.cleared;
        result.gameOverRuns += r.gameOver;
        if (r.cleared)
            cleared.push_back(r.seconds());
    }
    SetRunShares(result);
    if (result.runs > 0) {
        result.hardnessRemovedShare =
            static_cast<double>(removed) / (static_cast<double>(result.runs) * stage.totalHardness);
    }
    if (steps > 0)
        result.ballsLostPerMinute = static_cast<double>(livesLost) / (Seconds(steps) / 60);
    result.p10ClearSeconds = CensoredQuantile(clearSeconds, 0.1);
    result.medianClearSeconds = CensoredQuantile(clearSeconds, 0.5);
    result.p90ClearSeconds = CensoredQuantile(std::move(clearSeconds), 0.9);
    if (!cleared.empty())
        result.medianClearSecondsOfCleared = Quantile(std::move(cleared), 0.5);
    result.lastTenthSeconds = CensoredQuantile(std::move(lastTenth), 0.5);
    result.medianHits = Quantile(std::move(hits), 0.5);

    if (options.brickFigures) {
        const std::vector<PlayBrick>& inPlay = probe.bricks();
        // Each run's fall steps must match the probe's bricks in play one to one, in the same
        // order, since index i is read from both.
        for (const RunResult& r : runs)
            if (r.fellAtStep.size() != inPlay.size())
                throw std::invalid_argument("Summarize: a run without its bricks' figures");
        const std::vector<int>& outOfReach = probe.outOfReach();
        std::size_t next = 0; // of outOfReach
        std::vector<std::optional<double>> fell(runs.size());
        // One pass more than the bricks in play: the last uses SlotCount so that every
        // out-of-reach slot still left is added at the end.
        for (std::size_t i = 0; i <= inPlay.size(); ++i) {
            const int slot = i < inPlay.size() ? inPlay[i].slot : SlotCount;
            // Each out-of-reach slot is put before the first brick in play with a higher slot.
            for (; next < outOfReach.size() && outOfReach[next] < slot; ++next) {
                BrickFigures away;
                away.slot = outOfReach[next];
                away.hardness = table[static_cast<std::size_t>(away.slot)].Hardness;
                away.inReach = false;
                result.bricks.push_back(away);
            }
            if (i == inPlay.size())
                break;
            BrickFigures f;
            f.slot = slot;
            f.hardness = inPlay[i].startHardness;
            int fallen = 0;
            // fell is reused for each brick; every run's entry is overwritten here.
            for (std::size_t k = 0; k < runs.size(); ++k) {
                const std::uint32_t at = runs[k].fellAtStep[i];
                fell[k] = at == RunResult::NotFallen
                              ? std::nullopt
                              : std::optional(Seconds(static_cast<std::int64_t>(at)));
                fallen += at != RunResult::NotFallen;
            }
            if (!runs.empty())
                f.fellShare = static_cast<double>(fallen) / static_cast<double>(runs.size());
            f.medianFallSeconds = CensoredQuantile(fell, 0.5);
            result.bricks.push_back(f);
        }
    }
    result.perRun = std::move(runs);
    return result;
}

SimulationResult SimulateStage(const BrickTable& table, const SimulationOptions& options) {
    Require(options);
    // A negative run count is treated as no runs.
    const int total = std::max(options.runs, 0);
    {
        const Game probe(table, RunGameOptions(options, 0));
        if (probe.stats().nothingToPlay())
            return Summarize(table, options, {});
    }
    std::vector<RunResult> results(static_cast<std::size_t>(total));
    // char rather than bool, since std::vector<bool> packs bits and two threads writing different
    // runs' entries would touch the same byte.
    std::vector<char> finished(static_cast<std::size_t>(total), 0);

    unsigned threads = options.threads;
    if (threads == 0)
        threads = std::max(std::thread::hardware_concurrency(), 1u);
    // Never more threads than runs; hardware_concurrency may report 0, hence the floor of 1.
    threads = std::min(threads, static_cast<unsigned>(std::max(total, 1)));

    std::atomic<int> next{0};
    int done = 0;
    std::exception_ptr failure;
    std::mutex mutex; // guards failure, done and the progress calls
    auto stopped = [&] { return options.stop && options.stop->load(std::memory_order_relaxed); };
    auto work = [&] {
        try {
            // Each index is taken once across all threads by the atomic increment; the stop flag
            // is checked before each run.
            for (int i = next++; i < total && !stopped(); i = next++) {
                const auto at = static_cast<std::size_t>(i);
                results[at] = PlayRun(table, options, i);
                // A run cut short is not marked finished, so it is left out of the summary.
                if (results[at].stopped)
                    break;
                finished[at] = 1;
                // Under the lock so progress is called one at a time with counts that only rise.
                const std::lock_guard lock(mutex);
                ++done;
                if (options.progress)
                    options.progress(done, total);
            }
        } catch (...) {
            const std::lock_guard lock(mutex);
            if (!failure)
                failure = std::current_exception();
            // Other threads' next index is then at least total, so they take no new run.
            next = total; // the others stop after their current run
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer threads: the runs still all happen
        }
    }
    // The calling thread works too, so the runs happen even when no helper could be started.
    work();
    for (std::thread& h : helpers)
        h.join();
    if (failure)
        std::rethrow_exception(failure);

    std::vector<RunResult> runs;
    runs.reserve(results.size());
    for (std::size_t i = 0; i < results.size(); ++i)
        if (finished[i])
            runs.push_back(std::move(results[i]));
    results.clear();
    SimulationResult result = Summarize(table, options, std::move(runs));
    // Any run that did not finish, whether cut short or never started, marks the result as
    // stopped.
    result.stopped = result.runs < total;
    return result;
}

} // namespace dovrane
