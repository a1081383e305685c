#include "Simulate.h"

#include "Game.h"
#include "Random.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace dovrane {

double RunResult::seconds() const {
    return static_cast<double>(steps) / Game::StepsPerSecond;
}

std::uint64_t RunSeed(std::uint64_t seed, std::uint64_t index) {
    SplitMix64 mix(seed ^ (index * 0xD1B54A32D192ED03u));
    return mix.next();
}

RunResult PlayRun(const BrickTable& table, std::uint64_t runSeed, std::int64_t stepLimit) {
    GameOptions options;
    options.seed = runSeed;
    options.autoPlay = true;
    Game game(table, options);
    while (!game.stats().cleared && game.stats().steps < stepLimit)
        game.step();
    const GameStats& s = game.stats();
    return {s.cleared, s.steps, s.hits, s.livesLost};
}

double Quantile(std::vector<double> values, double q) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double rank = std::clamp(q, 0.0, 1.0) * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(rank));
    const std::size_t above = std::min(below + 1, values.size() - 1);
    const double fraction = rank - static_cast<double>(below);
    return values[below] + (values[above] - values[below]) * fraction;
}

SimulationResult SimulateStage(const BrickTable& table, const SimulationOptions& options) {
    SimulationResult result;
    result.runs = std::max(options.runs, 0);
    result.perRun.resize(static_cast<std::size_t>(result.runs));
    {
        const Game probe(table);
        result.bricksInPlay = probe.stats().bricksAtStart;
        result.totalHardness = probe.stats().totalHardness;
    }

    const double limit =
        std::isnan(options.timeLimitSeconds) ? 0 : std::clamp(options.timeLimitSeconds, 0.0, 1e9);
    const auto stepLimit = static_cast<std::int64_t>(std::ceil(limit * Game::StepsPerSecond));

    unsigned threads = options.threads;
    if (threads == 0)
        threads = std::max(std::thread::hardware_concurrency(), 1u);
    threads = std::min(threads, static_cast<unsigned>(std::max(result.runs, 1)));

    std::atomic<int> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto work = [&] {
        try {
            for (int i = next++; i < result.runs; i = next++)
                result.perRun[static_cast<std::size_t>(i)] =
                    PlayRun(table, RunSeed(options.seed, static_cast<std::uint64_t>(i)), stepLimit);
        } catch (...) {
            const std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
            next = result.runs; // the others stop after their current run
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
    work();
    for (std::thread& h : helpers)
        h.join();
    if (failure)
        std::rethrow_exception(failure);

    std::vector<double> clearSeconds, hits;
    for (const RunResult& r : result.perRun) {
        if (r.cleared)
            clearSeconds.push_back(r.seconds());
        hits.push_back(static_cast<double>(r.hits));
    }
    result.clearedRuns = static_cast<int>(clearSeconds.size());
    if (result.runs > 0)
        result.clearedShare = static_cast<double>(result.clearedRuns) / result.runs;
    if (!clearSeconds.empty()) {
        result.medianClearSeconds = Quantile(clearSeconds, 0.5);
        result.p90ClearSeconds = Quantile(clearSeconds, 0.9);
    }
    result.medianHits = Quantile(hits, 0.5);
    return result;
}

} // namespace dovrane
