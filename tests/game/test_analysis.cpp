/*
 * Checks the analysis layer: stage keys change only with what affects play, batches of games
 * combine into the same figures as one whole simulation, a stop flag ends a batch mid-game, and
 * the in-memory figures cache evicts by recent use. Each test builds its own stage and options, so
 * none depends on another's state.
 */
#include "Analysis.h"
#include "Stages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace dovrane;
using dovrane::test::BrickAt;
using dovrane::test::FullStage;

namespace {

// Two bricks in slots 13 and 40, with hardness 1 and 2. BrickAt takes the exact painted box, so
// the coordinates here are the boxes the game plays with.
BrickTable FewBricks() {
    BrickTable t{};
    t[13] = BrickAt(31, 11, 60, 20, 1);
    t[40] = BrickAt(121, 31, 150, 40, 2);
    return t;
}

} // namespace

TEST(StageKey, FollowsBricksInPlayAndRules) {
    const BrickTable t = FewBricks();
    const GameSettings normal;
    const std::uint64_t key = StageKey(t, normal);

    BrickTable emptyJunk = t; // an empty slot's other fields do not count
    emptyJunk[200].X = 77;
    emptyJunk[200].Color = 0x123456;
    EXPECT_EQ(StageKey(emptyJunk, normal), key);

    BrickTable harder = t;
    harder[13].Hardness = 2;
    BrickTable recoloured = t;
    recoloured[40].Color = 0x00FF0000;
    BrickTable moved = t;
    moved[40].X += 1;
    // Each table differs from t by one edit to a brick in play, so each must change the key on its
    // own.
    for (const BrickTable& other : {harder, recoloured, moved})
        EXPECT_NE(StageKey(other, normal), key);
    EXPECT_NE(StageKey(t, PresetSettings(GamePreset::Hard)), key);
}

TEST(PlayBatch, BatchesAddUpToTheWholeSimulation) {
    const BrickTable t = FewBricks();
    SimulationOptions o = AnalysisOptions(ExpertPlayer(), GameSettings{});
    o.runs = 30;
    std::vector<RunResult> runs;
    // Batches start at 0, 7, 14, 21 and 28; the last has min(7, 30 - 28) = 2 games, so the batches
    // add up to exactly 30 runs.
    for (int first = 0; first < o.runs; first += 7) {
        auto batch = PlayBatch(t, o, first, std::min(7, o.runs - first));
        runs.insert(runs.end(), batch.begin(), batch.end());
    }
    // FiguresOf merges the runs; the summary is expected to carry no per-run list, and
    // clearSeconds has one entry per cleared run.
    const PlayerFigures mine = FiguresOf(t, o, runs);
    const SimulationResult whole = SimulateStage(t, o);
    EXPECT_EQ(mine.summary.runs, 30);
    EXPECT_EQ(mine.summary.clearedRuns, whole.clearedRuns);
    EXPECT_EQ(mine.summary.medianClearSeconds, whole.medianClearSeconds);
    EXPECT_EQ(mine.summary.ballsLostPerMinute, whole.ballsLostPerMinute);
    EXPECT_TRUE(mine.summary.perRun.empty());
    EXPECT_EQ(static_cast<int>(mine.clearSeconds.size()), whole.clearedRuns);
    ASSERT_EQ(mine.summary.bricks.size(), whole.bricks.size());
    // One brick's median fall time must also match the whole simulation.
    EXPECT_EQ(mine.summary.bricks[1].medianFallSeconds, whole.bricks[1].medianFallSeconds);
}

TEST(PlayBatch, StopsInTheMiddleOfAGame) {
    // Hard bricks everywhere and balls that never run out: a casual
    // player's game lasts the whole limit.
    const BrickTable t = FullStage(255);
    std::atomic<bool> stop{false};
    GameSettings endless;
    endless.balls = UnlimitedBalls;
    const SimulationOptions o = AnalysisOptions(CasualPlayer(), endless, &stop);
    // Written by the stopper thread before it sets stop, and read only after join, so the read
    // sees the write.
    std::chrono::steady_clock::time_point stoppedAt;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        stoppedAt = std::chrono::steady_clock::now();
        stop = true;
    });
    // The stop flag is set about 30 ms in, so the game in progress is dropped and no runs come
    // back.
    const auto runs = PlayBatch(t, o, 0, AnalysisBatchGames);
    const auto returned = std::chrono::steady_clock::now();
    stopper.join();
    // Unstopped, the batch plays for minutes; how soon it returns is a
    // figure of bench_game (BM_StopBatch), not a bound a loaded machine
    // could miss.
    EXPECT_TRUE(runs.empty());
    EXPECT_LT(returned - stoppedAt, std::chrono::seconds(10));

    // Set before: no game starts.
    EXPECT_TRUE(PlayBatch(FewBricks(), o, 0, 5).empty());
}

TEST(AnalysisCache, FindsStoredFiguresAndDropsTheLeastRecentlyUsed) {
    // Room for two entries.
    AnalysisCache cache(2);
    PlayerFigures a;
    a.clearSeconds = {1};
    PlayerFigures b;
    b.clearSeconds = {2};
    PlayerFigures c;
    c.clearSeconds = {3};
    cache.Store(1, ExpertParameters, a);
    cache.Store(1, CasualParameters, b);
    EXPECT_EQ(cache.Find(2, ExpertParameters), nullptr);
    ASSERT_NE(cache.Find(1, ExpertParameters), nullptr); // now the most recent
    EXPECT_EQ(cache.Find(1, ExpertParameters)->clearSeconds, a.clearSeconds);
    // (1, Expert) was just used, so adding a third entry evicts (1, Casual).
    cache.Store(2, ExpertParameters, c);
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_EQ(cache.Find(1, CasualParameters), nullptr);
    ASSERT_NE(cache.Find(2, ExpertParameters), nullptr);
    EXPECT_EQ(cache.Find(2, ExpertParameters)->clearSeconds, c.clearSeconds);
    // Storing under a key that is already present overwrites its figures and leaves the size at 2.
    cache.Store(2, ExpertParameters, a); // replaces, does not grow
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_EQ(cache.Find(2, ExpertParameters)->clearSeconds, a.clearSeconds);
}
