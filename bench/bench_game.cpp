// How fast the playtest game runs: game seconds simulated per second.
//
// BM_StepFullStage steps one game of a full stage (all 480 cells, hardness
// 30) with the random player, one game second (240 steps) per iteration:
// game_s_per_s is game seconds per second of processor time.
//
// BM_Player/<player>/<stage> plays whole runs as the simulation does, on one
// thread, each to its end or to the 10-minute limit: x_real_time is game
// time per second of processor time on one core.
//
// BM_ExpertAllCores plays 4 runs per processor of the expert on the classic
// example with one thread per processor, as `simulate` does: x_real_time is
// game time per wall-clock second over all of them, cores the threads used.
//
// BM_CacheFind reads from the figures cache on disk the figures that the
// difficulty window keeps of one player on a full stage (200 games, figures
// per brick for 480 bricks, a clear time per game), as a restarted editor
// finds them; BM_CacheStore writes them. entry_bytes is one entry's size.
//
// BM_StopBatch sets the stop flag 30 ms into a batch of the difficulty
// window's games that would last minutes (a casual player, hard bricks, balls
// that never run out): its time is from the flag to the batch's return.
#include "Analysis.h"
#include "Brick.h"
#include "FigureCache.h"
#include "Game.h"
#include "Simulate.h"
#include "StageFile.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

using namespace dovrane;

namespace {

BrickTable FullStage() {
    BrickTable t{};
    for (int k = 0; k < GridCellCount; ++k)
        t[static_cast<std::size_t>(k)] = PlacedBrick(k, Brush{0x00FFFFFF, 30});
    return t;
}

BrickTable Example(const char* name) {
    BrickTable t{};
    const std::string path = std::string(DOVRANE_EXAMPLES) + "/" + name;
    if (ReadStageFile(path, t).status != StageReadResult::Status::Read)
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return t;
}

void BM_StepFullStage(benchmark::State& state) {
    const BrickTable table = FullStage();
    GameOptions options;
    options.player = RandomParameters;
    options.settings.balls = UnlimitedBalls;
    auto game = std::make_unique<Game>(table, options);
    std::int64_t games = 1;
    for (auto _ : state) {
        // A cleared game stops stepping: start the next one (about every
        // 40,000 iterations).
        if (game->over()) {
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

// Whole games, every ball given back, so that each run lasts the limit or
// until the stage is cleared whoever plays.
void PlayRuns(benchmark::State& state, const BrickTable& table, const PlayerRecord& player,
              unsigned threads, int runs) {
    SimulationOptions options;
    options.runs = runs;
    options.threads = threads;
    options.player = player;
    options.settings.balls = UnlimitedBalls;
    options.timeLimitSeconds = 600;
    double gameSeconds = 0;
    std::uint64_t seed = 0;
    for (auto _ : state) {
        options.seed = seed++;
        const SimulationResult r = SimulateStage(table, options);
        for (const RunResult& run : r.perRun)
            gameSeconds += run.seconds();
        benchmark::DoNotOptimize(r.medianHits);
    }
    state.counters["x_real_time"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
}

void BM_Player(benchmark::State& state, const PlayerRecord& player, const char* stage) {
    const BrickTable table = stage ? Example(stage) : FullStage();
    PlayRuns(state, table, player, 1, 2);
}
BENCHMARK_CAPTURE(BM_Player, random_full, RandomPlayer(), nullptr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Player, expert_full, ExpertPlayer(), nullptr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Player, casual_full, CasualPlayer(), nullptr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Player, random_classic, RandomPlayer(), "01-classic.DAT")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Player, expert_classic, ExpertPlayer(), "01-classic.DAT")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Player, casual_classic, CasualPlayer(), "01-classic.DAT")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Player, expert_fortress, ExpertPlayer(), "05-fortress.DAT")
    ->Unit(benchmark::kMillisecond);

void BM_ExpertAllCores(benchmark::State& state) {
    const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
    PlayRuns(state, Example("01-classic.DAT"), ExpertPlayer(), 0, static_cast<int>(4 * cores));
    state.counters["cores"] = cores;
}
BENCHMARK(BM_ExpertAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();

// The figures of the analysis's 200 games on a full stage, from runs made up
// here (every brick falls in every run), and a cache in a fresh folder.
struct CacheFixture {
    CacheFixture() : request(FullStage(), AnalysisOptions(CasualPlayer(), GameSettings{})) {
        std::vector<RunResult> runs(static_cast<std::size_t>(AnalysisGames));
        for (std::size_t i = 0; i < runs.size(); ++i) {
            RunResult& r = runs[i];
            r.cleared = true;
            r.steps = 100000 + static_cast<std::int64_t>(i) * 37;
            r.hits = 480 * 30;
            r.lastTenthSteps = 9000 + static_cast<std::int64_t>(i);
            for (std::uint32_t b = 0; b < 480; ++b)
                r.fellAtStep.push_back(b * 200 + static_cast<std::uint32_t>(i));
        }
        figures = FiguresOf(request.table, request.options, std::move(runs));
        char name[] = "/tmp/dovrane-bench-cache-XXXXXX";
        folder = mkdtemp(name) ? name : "/tmp";
        cache = std::make_unique<FigureCache>(folder + "/dovrane");
    }
    ~CacheFixture() { std::system(("rm -rf '" + folder + "'").c_str()); }
    FiguresRequest request;
    PlayerFigures figures;
    std::string folder;
    std::unique_ptr<FigureCache> cache;
};

void BM_CacheStore(benchmark::State& state) {
    CacheFixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.cache->Store(f.request, f.figures));
    state.counters["entry_bytes"] = static_cast<double>(f.cache->SizeOnDisk());
}
BENCHMARK(BM_CacheStore)->Unit(benchmark::kMillisecond);

void BM_CacheFind(benchmark::State& state) {
    CacheFixture f;
    if (!f.cache->Store(f.request, f.figures))
        state.SkipWithError("the figures could not be stored");
    for (auto _ : state) {
        const std::optional<PlayerFigures> found = f.cache->Find(f.request);
        if (!found)
            state.SkipWithError("the figures were not found");
        benchmark::DoNotOptimize(found);
    }
    state.counters["entry_bytes"] = static_cast<double>(f.cache->SizeOnDisk());
}
BENCHMARK(BM_CacheFind)->Unit(benchmark::kMillisecond);

void BM_StopBatch(benchmark::State& state) {
    const BrickTable table = FullStage();
    GameSettings endless;
    endless.balls = UnlimitedBalls;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        const SimulationOptions o = AnalysisOptions(CasualPlayer(), endless, &stop);
        std::chrono::steady_clock::time_point stoppedAt;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            stoppedAt = std::chrono::steady_clock::now();
            stop = true;
        });
        const std::vector<RunResult> runs = PlayBatch(table, o, 0, AnalysisBatchGames);
        const auto returned = std::chrono::steady_clock::now();
        stopper.join();
        if (!runs.empty())
            state.SkipWithError("the batch finished games after the stop");
        state.SetIterationTime(std::chrono::duration<double>(returned - stoppedAt).count());
    }
}
BENCHMARK(BM_StopBatch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace

BENCHMARK_MAIN();
