#include "Simulate.h"
#include "Stages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace dovrane;
using dovrane::test::BrickAt;
using dovrane::test::FullStage;
using dovrane::test::RandomStage;

namespace {

bool SameRuns(const SimulationResult& a, const SimulationResult& b) {
    if (a.perRun.size() != b.perRun.size())
        return false;
    for (std::size_t i = 0; i < a.perRun.size(); ++i) {
        const RunResult &p = a.perRun[i], &q = b.perRun[i];
        if (p.cleared != q.cleared || p.steps != q.steps || p.hits != q.hits ||
            p.livesLost != q.livesLost)
            return false;
    }
    return a.clearedRuns == b.clearedRuns && a.medianClearSeconds == b.medianClearSeconds &&
           a.p90ClearSeconds == b.p90ClearSeconds && a.medianHits == b.medianHits;
}

// A few bricks of hardness 1 to 3 that auto play clears in a minute or two.
BrickTable SmallStage() {
    BrickTable t{};
    t[13] = BrickAt(31, 11, 60, 20, 1);
    t[40] = BrickAt(121, 31, 150, 40, 2);
    t[200] = BrickAt(241, 161, 270, 170, 3);
    t[480] = BrickAt(300, 380, 340, 390, 1);
    return t;
}

} // namespace

TEST(Quantile, InterpolatesBetweenRanks) {
    struct Case {
        std::vector<double> values;
        double q, expected;
    };
    const Case cases[] = {
        {{}, 0.5, 0},
        {{7}, 0.5, 7},
        {{7}, 0.9, 7},
        {{4, 1, 3, 2}, 0.5, 2.5},
        {{4, 1, 3, 2}, 0.9, 3.7},
        {{5, 1, 3}, 0.5, 3},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.9, 9.1},
        {{1, 2}, 0, 1},
        {{1, 2}, 1, 2},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Quantile(c.values, c.q), c.expected) << c.values.size() << " " << c.q;
}

// Each run depends on the seed and its index only: any number of threads
// gives the same runs, in the same order, and the same figures.
TEST(SimulateStage, GivesTheSameFiguresForTheSameSeedOnAnyNumberOfThreads) {
    const BrickTable table = SmallStage();
    SimulationOptions options;
    options.runs = 12;
    options.seed = 42;
    options.timeLimitSeconds = 120;
    options.threads = 1;
    const SimulationResult one = SimulateStage(table, options);
    options.threads = 3;
    const SimulationResult three = SimulateStage(table, options);
    options.threads = 0; // every processor
    const SimulationResult all = SimulateStage(table, options);
    EXPECT_TRUE(SameRuns(one, three));
    EXPECT_TRUE(SameRuns(one, all));

    for (int i = 0; i < options.runs; ++i) {
        const RunResult alone =
            PlayRun(table, RunSeed(42, static_cast<std::uint64_t>(i)), 120 * Game::StepsPerSecond);
        EXPECT_EQ(alone.steps, one.perRun[static_cast<std::size_t>(i)].steps) << i;
    }

    options.seed = 43;
    const SimulationResult other = SimulateStage(table, options);
    EXPECT_FALSE(SameRuns(one, other)) << "another seed should play differently";
}

TEST(SimulateStage, SumsUpAStageThatIsCleared) {
    SimulationOptions options;
    options.runs = 9;
    options.seed = 7;
    const SimulationResult r = SimulateStage(SmallStage(), options);
    EXPECT_EQ(r.runs, 9);
    EXPECT_EQ(r.bricksInPlay, 4);
    EXPECT_EQ(r.totalHardness, 7);
    ASSERT_EQ(r.clearedRuns, 9);
    EXPECT_EQ(r.clearedShare, 1.0);
    ASSERT_TRUE(r.medianClearSeconds && r.p90ClearSeconds);
    EXPECT_GT(*r.medianClearSeconds, 0);
    EXPECT_LE(*r.medianClearSeconds, *r.p90ClearSeconds);
    std::vector<double> seconds;
    for (const RunResult& run : r.perRun) {
        EXPECT_EQ(run.hits, 7);
        seconds.push_back(run.seconds());
    }
    EXPECT_EQ(*r.medianClearSeconds, Quantile(seconds, 0.5));
    EXPECT_EQ(*r.p90ClearSeconds, Quantile(seconds, 0.9));
    EXPECT_EQ(r.medianHits, 7);
}

TEST(SimulateStage, StopsEachRunAtTheTimeLimit) {
    SimulationOptions options;
    options.runs = 4;
    options.timeLimitSeconds = 5;
    const SimulationResult r = SimulateStage(FullStage(30), options);
    EXPECT_EQ(r.totalHardness, 480 * 30);
    EXPECT_EQ(r.clearedRuns, 0);
    EXPECT_EQ(r.clearedShare, 0);
    EXPECT_FALSE(r.medianClearSeconds.has_value());
    EXPECT_FALSE(r.p90ClearSeconds.has_value());
    EXPECT_GT(r.medianHits, 0);
    for (const RunResult& run : r.perRun)
        EXPECT_EQ(run.steps, 5 * Game::StepsPerSecond);
}

TEST(SimulateStage, HandlesEdgeOptions) {
    // No brick in play: every run is cleared at once.
    SimulationResult r = SimulateStage(BrickTable{}, {});
    EXPECT_EQ(r.runs, 100);
    EXPECT_EQ(r.clearedShare, 1.0);
    EXPECT_EQ(r.medianClearSeconds, 0.0);
    EXPECT_EQ(r.medianHits, 0);

    SimulationOptions options;
    options.runs = -3;
    r = SimulateStage(SmallStage(), options);
    EXPECT_EQ(r.runs, 0);
    EXPECT_TRUE(r.perRun.empty());
    EXPECT_EQ(r.clearedShare, 0);
    EXPECT_FALSE(r.medianClearSeconds.has_value());
    EXPECT_EQ(r.totalHardness, 7);

    options.runs = 2;
    options.timeLimitSeconds = std::numeric_limits<double>::quiet_NaN();
    r = SimulateStage(SmallStage(), options);
    EXPECT_EQ(r.clearedRuns, 0);
    EXPECT_EQ(r.perRun[0].steps, 0);
}
