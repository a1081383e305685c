// How fast the playtest game runs: game seconds simulated per wall second on
// one core, for a full stage (all 480 cells, hardness 30) in auto play.
//
// BM_StepFullStage steps one game in auto play, one game second (240 steps)
// per iteration. BM_SimulateFullStage plays whole runs as the simulation
// does (each run to the 10-minute limit, since a full stage of hardness 30
// is not cleared in that time), on one thread. Both report game_s_per_s:
// game seconds per second of processor time.

#include "Brick.h"
#include "Game.h"
#include "Simulate.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

using namespace dovrane;

namespace {

BrickTable FullStage() {
    BrickTable t{};
    for (int k = 0; k < GridCellCount; ++k)
        t[static_cast<std::size_t>(k)] = PlacedBrick(k, Brush{0x00FFFFFF, 30});
    return t;
}

void BM_StepFullStage(benchmark::State& state) {
    const BrickTable table = FullStage();
    GameOptions options;
    options.autoPlay = true;
    auto game = std::make_unique<Game>(table, options);
    std::int64_t games = 1;
    for (auto _ : state) {
        // A cleared game stops stepping: start the next one (about every
        // 40,000 iterations).
        if (game->stats().cleared) {
            options.seed = static_cast<std::uint64_t>(games++);
            game = std::make_unique<Game>(table, options);
        }
        for (int i = 0; i < Game::StepsPerSecond; ++i)
            game->step();
        benchmark::DoNotOptimize(game->ball());
    }
    state.counters["game_s_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["games"] = static_cast<double>(games);
}
BENCHMARK(BM_StepFullStage)->Unit(benchmark::kMillisecond);

void BM_SimulateFullStage(benchmark::State& state) {
    const BrickTable table = FullStage();
    SimulationOptions options;
    options.runs = 2;
    options.threads = 1;
    double gameSeconds = 0;
    for (auto _ : state) {
        options.seed = static_cast<std::uint64_t>(state.iterations());
        const SimulationResult r = SimulateStage(table, options);
        for (const RunResult& run : r.perRun)
            gameSeconds += run.seconds();
        benchmark::DoNotOptimize(r.medianHits);
    }
    state.counters["game_s_per_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulateFullStage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
