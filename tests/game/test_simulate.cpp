#include "Simulate.h"
#include "Stages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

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
            p.livesLost != q.livesLost || p.lastTenthSteps != q.lastTenthSteps ||
            p.fellAtStep != q.fellAtStep)
            return false;
    }
    return a.clearedRuns == b.clearedRuns && a.medianClearSeconds == b.medianClearSeconds &&
           a.p10ClearSeconds == b.p10ClearSeconds && a.p90ClearSeconds == b.p90ClearSeconds &&
           a.medianHits == b.medianHits && a.ballsLostPerMinute == b.ballsLostPerMinute &&
           a.lastTenthSeconds == b.lastTenthSeconds;
}

// A few bricks of hardness 1 to 3 that every player clears in a minute or two.
BrickTable SmallStage() {
    BrickTable t{};
    t[13] = BrickAt(31, 11, 60, 20, 1);
    t[40] = BrickAt(121, 31, 150, 40, 2);
    t[200] = BrickAt(241, 161, 270, 170, 3);
    t[480] = BrickAt(300, 380, 340, 390, 1);
    return t;
}

// One brick in the top-left corner, where the mouse puts it.
BrickTable CornerStage() {
    BrickTable t{};
    t[0] = PlacedBrick(0, Brush{0x000000FF, 1});
    return t;
}

// Four full rows of hardness 2 across the middle of the field.
BrickTable BandStage() {
    BrickTable t{};
    for (int k = 10 * GridColumns; k < 14 * GridColumns; ++k)
        t[static_cast<std::size_t>(k)] = PlacedBrick(k, Brush{0x000000FF, 2});
    return t;
}

SimulationOptions Options(const PlayerRecord& player, int runs, double limit = 7200,
                          int balls = UnlimitedBalls) {
    SimulationOptions o;
    o.player = player;
    o.settings.balls = balls;
    o.runs = runs;
    o.timeLimitSeconds = limit;
    return o;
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
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(Quantile({1, 2}, nan), std::invalid_argument);
    EXPECT_THROW(Quantile({1, nan}, 0.5), std::invalid_argument);
}

// Values beyond the limit sort above every known one; a quantile that falls
// on them, or between one of them and a known value, is beyond too.
TEST(CensoredQuantile, IsEmptyWhereItFallsBeyondTheLimit) {
    using V = std::vector<std::optional<double>>;
    const auto beyond = std::nullopt;
    struct Case {
        V values;
        double q;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {{}, 0.5, beyond},
        {{beyond}, 0.5, beyond},
        {{4, 1, 3, 2}, 0.5, 2.5},                   // as Quantile when all are known
        {{4, beyond, 3, 2, 1}, 0.5, 3},             // rank 2 of 1, 2, 3, 4, beyond
        {{4, beyond, 3, 2, 1}, 0.9, beyond},        // rank 3.6: between 4 and beyond
        {{4, beyond, 3, 2, 1}, 0.75, 4},            // rank 3 exactly
        {{beyond, 2, beyond, 1}, 0.5, beyond},      // rank 1.5: between 2 and beyond
        {{beyond, 2, beyond, 1}, 0.1, 1.3},         // rank 0.3
        {{beyond, beyond, beyond, 5}, 0.1, beyond}, // rank 0.3: rests on a beyond too
        {{beyond, beyond, beyond, 5}, 0, 5},        // rank 0
        {{10, 20, 30, 40, 50, 60, 70, 80, 90, beyond, beyond}, 0.9, beyond}, // rank 9
    };
    for (const Case& c : cases) {
        const std::optional<double> got = CensoredQuantile(c.values, c.q);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.values.size() << " " << c.q;
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.expected) << c.values.size() << " " << c.q;
        }
    }
}

// Each run depends on the options and its index only: any number of threads
// gives the same runs, in the same order, and the same figures.
TEST(SimulateStage, GivesTheSameFiguresForTheSameSeedOnAnyNumberOfThreads) {
    const BrickTable table = SmallStage();
    for (const PlayerRecord& player : {RandomPlayer(), ExpertPlayer(), CasualPlayer()}) {
        SimulationOptions options = Options(player, 12, 120);
        options.seed = 42;
        options.brickFigures = true;
        options.threads = 1;
        const SimulationResult one = SimulateStage(table, options);
        options.threads = 3;
        const SimulationResult three = SimulateStage(table, options);
        options.threads = 0; // every processor
        const SimulationResult all = SimulateStage(table, options);
        EXPECT_TRUE(SameRuns(one, three)) << player.key;
        EXPECT_TRUE(SameRuns(one, all)) << player.key;

        for (int i = 0; i < options.runs; ++i) {
            const RunResult alone = PlayRun(table, options, i);
            EXPECT_EQ(alone.steps, one.perRun[static_cast<std::size_t>(i)].steps) << i;
        }

        options.seed = 43;
        const SimulationResult other = SimulateStage(table, options);
        EXPECT_FALSE(SameRuns(one, other)) << player.key << ": another seed";
    }
}

TEST(SimulateStage, SumsUpAStageThatIsCleared) {
    SimulationOptions options = Options(CasualPlayer(), 9);
    options.seed = 7;
    const SimulationResult r = SimulateStage(SmallStage(), options);
    EXPECT_EQ(r.runs, 9);
    EXPECT_EQ(r.player, "casual");
    EXPECT_EQ(r.timeLimitSeconds, 7200);
    EXPECT_EQ(r.bricksInPlay, 4);
    EXPECT_EQ(r.totalHardness, 7);
    EXPECT_FALSE(r.nothingToPlay);
    EXPECT_FALSE(r.stopped);
    ASSERT_EQ(r.clearedRuns, 9);
    EXPECT_EQ(r.clearedShare, 1.0);
    EXPECT_EQ(r.hardnessRemovedShare, 1.0);
    ASSERT_TRUE(r.p10ClearSeconds && r.medianClearSeconds && r.p90ClearSeconds);
    EXPECT_GT(*r.p10ClearSeconds, 0);
    EXPECT_LE(*r.p10ClearSeconds, *r.medianClearSeconds);
    EXPECT_LE(*r.medianClearSeconds, *r.p90ClearSeconds);
    std::vector<double> seconds, lastTenth;
    std::int64_t lost = 0, steps = 0;
    for (const RunResult& run : r.perRun) {
        EXPECT_EQ(run.hits, 7);
        seconds.push_back(run.seconds());
        // A tenth of 7, rounded up, is 1: the time from the hit that left 1.
        ASSERT_GT(run.lastTenthSteps, 0);
        EXPECT_LT(run.lastTenthSteps, run.steps);
        lastTenth.push_back(static_cast<double>(run.lastTenthSteps) / Game::StepsPerSecond);
        lost += run.livesLost;
        steps += run.steps;
    }
    EXPECT_EQ(*r.p10ClearSeconds, Quantile(seconds, 0.1));
    EXPECT_EQ(*r.medianClearSeconds, Quantile(seconds, 0.5));
    EXPECT_EQ(*r.p90ClearSeconds, Quantile(seconds, 0.9));
    ASSERT_TRUE(r.lastTenthSeconds);
    EXPECT_EQ(*r.lastTenthSeconds, Quantile(lastTenth, 0.5));
    EXPECT_DOUBLE_EQ(r.ballsLostPerMinute, static_cast<double>(lost) * 60 * Game::StepsPerSecond /
                                               static_cast<double>(steps));
    EXPECT_EQ(r.medianHits, 7);
}

// A stage no run clears: every quantile is beyond the limit, and the
// figures still say how far the runs got.
TEST(SimulateStage, ReportsNoTimeBelowTheLimitForAStageNoRunClears) {
    SimulationOptions options = Options(RandomPlayer(), 4, 5);
    const SimulationResult r = SimulateStage(FullStage(30), options);
    EXPECT_EQ(r.totalHardness, 480 * 30);
    EXPECT_EQ(r.clearedRuns, 0);
    EXPECT_EQ(r.clearedShare, 0);
    EXPECT_FALSE(r.p10ClearSeconds.has_value());
    EXPECT_FALSE(r.medianClearSeconds.has_value());
    EXPECT_FALSE(r.p90ClearSeconds.has_value());
    EXPECT_FALSE(r.lastTenthSeconds.has_value());
    EXPECT_GT(r.medianHits, 0);
    EXPECT_GT(r.hardnessRemovedShare, 0);
    EXPECT_LT(r.hardnessRemovedShare, 0.01);
    for (const RunResult& run : r.perRun) {
        EXPECT_EQ(run.steps, 5 * Game::StepsPerSecond);
        EXPECT_EQ(run.lastTenthSteps, -1);
    }
}

// Half the runs clear: the median falls between a cleared run and one
// beyond the limit, so it is beyond; the 10 % quantile is a time.
TEST(SimulateStage, CountsRunsThatDidNotClearAsLongerThanTheLimit) {
    const BrickTable table = SmallStage();
    SimulationOptions options = Options(RandomPlayer(), 40, 1);
    std::vector<double> clears;
    // A limit that about half the runs reach: the median time of a first
    // simulation without a limit worth speaking of.
    options.timeLimitSeconds = 3600;
    const SimulationResult free = SimulateStage(table, options);
    ASSERT_TRUE(free.medianClearSeconds);
    options.timeLimitSeconds = *free.medianClearSeconds;
    const SimulationResult r = SimulateStage(table, options);
    ASSERT_GT(r.clearedRuns, 4);
    ASSERT_LT(r.clearedRuns, 36);
    for (const RunResult& run : r.perRun) {
        if (run.cleared)
            clears.push_back(run.seconds());
        else
            EXPECT_EQ(run.seconds(), std::ceil(options.timeLimitSeconds * 240) / 240);
    }
    ASSERT_TRUE(r.p10ClearSeconds);
    EXPECT_LE(*r.p10ClearSeconds, options.timeLimitSeconds);
    // The cleared runs alone would give a median below the limit; over all
    // runs it is beyond when fewer than half cleared.
    EXPECT_LT(Quantile(clears, 0.5), options.timeLimitSeconds);
    EXPECT_EQ(r.medianClearSeconds.has_value(), r.clearedRuns * 2 > r.runs);
    EXPECT_FALSE(r.p90ClearSeconds.has_value());
    EXPECT_LT(r.hardnessRemovedShare, 1);
}

// A game of N balls is the game of unlimited balls up to the step in which
// the Nth ball falls, and ends there as game over: the rule cuts the game
// and changes nothing before.
TEST(PlayRun, EndsAtTheLastBallAndIsTheEndlessGameUntilThen) {
    SimulationOptions endless = Options(CasualPlayer(), 1, 600);
    endless.settings = PresetSettings(GamePreset::Hard);
    endless.settings.balls = UnlimitedBalls;
    endless.brickFigures = true;
    int checked = 0;
    for (int run = 0; run < 4; ++run) {
        // When each ball fell in the endless game.
        Game game(BandStage(),
                  RunGameOptions(endless, RunSeed(endless.seed, static_cast<std::uint64_t>(run))));
        std::vector<std::int64_t> fellAt;
        while (!game.over() && game.stats().steps < 600 * 240 && fellAt.size() < MaxBalls) {
            game.step();
            if (game.stats().livesLost > static_cast<int>(fellAt.size()))
                fellAt.push_back(game.stats().steps);
        }
        const RunResult all = PlayRun(BandStage(), endless, run);
        EXPECT_FALSE(all.gameOver);
        for (const int balls : {1, 3, MaxBalls}) {
            if (static_cast<int>(fellAt.size()) < balls)
                continue;
            SimulationOptions limited = endless;
            limited.settings.balls = balls;
            const RunResult r = PlayRun(BandStage(), limited, run);
            EXPECT_TRUE(r.gameOver) << run << ", " << balls << " balls";
            EXPECT_FALSE(r.cleared);
            EXPECT_EQ(r.livesLost, balls);
            EXPECT_EQ(r.steps, fellAt[static_cast<std::size_t>(balls - 1)]);
            EXPECT_EQ(r.lastTenthSteps, -1);
            // The bricks that fell before, fell at the same steps.
            ASSERT_EQ(r.fellAtStep.size(), all.fellAtStep.size());
            for (std::size_t b = 0; b < r.fellAtStep.size(); ++b)
                EXPECT_EQ(r.fellAtStep[b],
                          all.fellAtStep[b] <= r.steps ? all.fellAtStep[b] : RunResult::NotFallen);
            ++checked;
        }
    }
    EXPECT_GT(checked, 4) << "the casual player loses balls on the hard band";
}

// How runs ended, summed up: clears, game overs and time limits as shares;
// the clear times over all runs (a run that did not clear counting as
// beyond the limit) and the median of the cleared runs alone.
TEST(Summarize, TellsHowTheRunsEnded) {
    enum End { Clear, Over, Limit };
    const auto run = [](End end, std::int64_t steps) {
        RunResult r;
        r.cleared = end == Clear;
        r.gameOver = end == Over;
        r.steps = steps;
        r.hits = end == Clear ? 7 : 3;
        r.livesLost = end == Over ? 3 : 1;
        r.lastTenthSteps = end == Clear ? 240 : -1;
        return r;
    };
    struct Case {
        std::vector<std::pair<End, std::int64_t>> runs;
        double cleared, gameOver, timeLimit;
        int gameOverRuns;
        std::optional<double> median, medianOfCleared;
    };
    const std::int64_t m = 60 * 240; // a minute of steps
    const Case cases[] = {
        {{{Clear, m}, {Clear, 3 * m}, {Clear, 2 * m}}, 1, 0, 0, 0, 120, 120},
        {{{Clear, m}, {Over, 5 * m}, {Over, m}, {Limit, 10 * m}}, 0.25, 0.5, 0.25, 2, {}, 60},
        {{{Clear, m}, {Clear, 3 * m}, {Over, m}}, 2.0 / 3, 1.0 / 3, 0, 1, 180, 120},
        {{{Over, m}, {Limit, 10 * m}}, 0, 0.5, 0.5, 1, {}, {}},
        {{}, 0, 0, 0, 0, {}, {}},
    };
    SimulationOptions options = Options(CasualPlayer(), 0, 600, 3);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        std::vector<RunResult> runs;
        for (const auto& [end, steps] : c.runs)
            runs.push_back(run(end, steps));
        const SimulationResult r = Summarize(SmallStage(), options, runs);
        EXPECT_EQ(r.runs, static_cast<int>(c.runs.size())) << i;
        EXPECT_DOUBLE_EQ(r.clearedShare, c.cleared) << i;
        EXPECT_DOUBLE_EQ(r.gameOverShare, c.gameOver) << i;
        EXPECT_DOUBLE_EQ(r.timeLimitShare, c.timeLimit) << i;
        EXPECT_EQ(r.gameOverRuns, c.gameOverRuns) << i;
        EXPECT_EQ(r.medianClearSeconds, c.median) << i;
        EXPECT_EQ(r.medianClearSecondsOfCleared, c.medianOfCleared) << i;
    }
}

// An empty stage, and a stage whose only bricks are behind the right wall,
// have nothing to play: no game runs and nothing is "cleared".
TEST(SimulateStage, ANothingToPlayStageIsToldApart) {
    BrickTable behind{};
    behind[11] = Brick{359, 0, 30, 10, 0, 2}; // drawn only in column 360
    behind[23] = Brick{359, 10, 30, 10, 0, 1};
    behind[480] = Brick{0, 500, 30, 10, 0, 3}; // not on the canvas at all
    struct Case {
        const char* name;
        BrickTable table;
        int outOfReach;
    };
    const Case cases[] = {{"empty", BrickTable{}, 0}, {"behind the wall", behind, 2}};
    for (const Case& c : cases) {
        SimulationOptions options = Options(ExpertPlayer(), 10);
        options.brickFigures = true;
        const SimulationResult r = SimulateStage(c.table, options);
        EXPECT_TRUE(r.nothingToPlay) << c.name;
        EXPECT_EQ(r.runs, 0) << c.name;
        EXPECT_EQ(r.clearedRuns, 0) << c.name;
        EXPECT_EQ(r.clearedShare, 0) << c.name;
        EXPECT_FALSE(r.medianClearSeconds.has_value()) << c.name;
        EXPECT_TRUE(r.perRun.empty()) << c.name;
        EXPECT_EQ(r.bricksInPlay, 0) << c.name;
        EXPECT_EQ(r.bricksOutOfReach, c.outOfReach) << c.name;
    }
}

// A stage with bricks in play and one behind the wall plays the others and
// lists that one as out of reach, never fallen.
TEST(SimulateStage, GivesFiguresPerBrick) {
    BrickTable table = SmallStage();
    table[35] = Brick{359, 100, 30, 10, 0, 4}; // behind the right wall
    SimulationOptions options = Options(ExpertPlayer(), 20, 25);
    options.brickFigures = true;
    const SimulationResult r = SimulateStage(table, options);
    EXPECT_EQ(r.bricksInPlay, 4);
    EXPECT_EQ(r.bricksOutOfReach, 1);
    ASSERT_EQ(r.bricks.size(), 5u);
    const int slots[] = {13, 35, 40, 200, 480};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(r.bricks[i].slot, slots[i]);
    EXPECT_FALSE(r.bricks[1].inReach);
    EXPECT_EQ(r.bricks[1].hardness, 4);
    EXPECT_EQ(r.bricks[1].fellShare, 0);
    EXPECT_FALSE(r.bricks[1].medianFallSeconds.has_value());

    // Each brick's figures agree with the runs.
    for (std::size_t b = 0, inPlay = 0; b < r.bricks.size(); ++b) {
        const BrickFigures& f = r.bricks[b];
        if (!f.inReach)
            continue;
        std::vector<std::optional<double>> fell;
        int fallen = 0;
        for (const RunResult& run : r.perRun) {
            ASSERT_EQ(run.fellAtStep.size(), 4u);
            const std::uint32_t at = run.fellAtStep[inPlay];
            if (at == RunResult::NotFallen) {
                fell.push_back(std::nullopt);
                continue;
            }
            ++fallen;
            EXPECT_LE(at, run.steps);
            fell.push_back(at / 240.0);
        }
        EXPECT_EQ(f.fellShare, fallen / 20.0) << f.slot;
        EXPECT_EQ(f.medianFallSeconds, CensoredQuantile(fell, 0.5)) << f.slot;
        ++inPlay;
    }
    // In a cleared run the last brick fell at the last step.
    for (const RunResult& run : r.perRun) {
        if (!run.cleared)
            continue;
        EXPECT_EQ(*std::max_element(run.fellAtStep.begin(), run.fellAtStep.end()), run.steps);
    }

    // Without brickFigures nothing per brick is kept.
    options.brickFigures = false;
    const SimulationResult lean = SimulateStage(table, options);
    EXPECT_TRUE(lean.bricks.empty());
    EXPECT_TRUE(lean.perRun[0].fellAtStep.empty());
    EXPECT_EQ(lean.medianClearSeconds, r.medianClearSeconds);
}

// The stop flag ends every game between two steps, from another thread,
// and no further game starts; progress counts the games that finished.
TEST(SimulateStage, StopsWhenAskedAndReportsProgress) {
    SimulationOptions options = Options(CasualPlayer(), 1000, 7200);
    options.threads = 2;
    std::atomic<bool> stop{false};
    options.stop = &stop;
    std::mutex mutex;
    std::vector<int> seen;
    options.progress = [&](int done, int total) {
        const std::lock_guard lock(mutex);
        EXPECT_EQ(total, options.runs);
        seen.push_back(done);
    };
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    const auto start = std::chrono::steady_clock::now();
    const SimulationResult r = SimulateStage(FullStage(30), options); // 2 h each: far longer
    const auto took = std::chrono::steady_clock::now() - start;
    stopper.join();
    EXPECT_TRUE(r.stopped);
    EXPECT_LT(r.runs, 1000);
    EXPECT_EQ(static_cast<std::size_t>(r.runs), seen.size());
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], static_cast<int>(i) + 1);
    for (const RunResult& run : r.perRun)
        EXPECT_FALSE(run.stopped);
    // Not a timed test: a generous bound that only a game run to its end
    // (minutes) would break.
    EXPECT_LT(took, std::chrono::seconds(20));

    // A single run stops too, and says so.
    const RunResult alone = PlayRun(FullStage(30), options, 0);
    EXPECT_TRUE(alone.stopped);
    EXPECT_EQ(alone.steps, 0);

    // Progress over a whole simulation: one call per run, up to the total.
    stop = false;
    seen.clear();
    options.runs = 6;
    const SimulationResult all = SimulateStage(SmallStage(), options);
    EXPECT_FALSE(all.stopped);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(SimulateStage, RefusesOptionsItCannotPlay) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double limit : {nan, inf, -inf, 0.0, -1.0, 1e7 + 1}) {
        SimulationOptions options = Options(CasualPlayer(), 2, limit);
        EXPECT_FALSE(SimulationProblem(options).empty()) << limit;
        EXPECT_THROW(SimulateStage(SmallStage(), options), std::invalid_argument) << limit;
        EXPECT_THROW(PlayRun(SmallStage(), options, 0), std::invalid_argument) << limit;
    }
    SimulationOptions options = Options(CasualPlayer(), 2);
    options.settings.ballSpeed = nan;
    EXPECT_EQ(SimulationProblem(options), "the ball speed must be from 30 to 3000 px/s");
    EXPECT_THROW(SimulateStage(SmallStage(), options), std::invalid_argument);

    options = Options(CasualPlayer(), -3);
    const SimulationResult r = SimulateStage(SmallStage(), options);
    EXPECT_EQ(r.runs, 0);
    EXPECT_TRUE(r.perRun.empty());
    EXPECT_EQ(r.clearedShare, 0);
    EXPECT_FALSE(r.medianClearSeconds.has_value());
    EXPECT_EQ(r.totalHardness, 7);
    EXPECT_EQ(SimulationProblem(Options(CasualPlayer(), 1, 1e7)), "");
}

// What the players are for: an expert who aims clears a single brick in a
// top corner in seconds, where random bounces take far longer; a casual
// player loses balls where an expert does not, and more on a faster game.
// (With balls that never run out, so that every run plays to its end.)
TEST(Players, PlayLikePeopleOfTheirKind) {
    const SimulationResult expertCorner = SimulateStage(CornerStage(), Options(ExpertPlayer(), 40));
    const SimulationResult randomCorner = SimulateStage(CornerStage(), Options(RandomPlayer(), 40));
    ASSERT_TRUE(expertCorner.medianClearSeconds && randomCorner.medianClearSeconds);
    EXPECT_LT(*expertCorner.medianClearSeconds, 10);
    EXPECT_LT(*expertCorner.medianClearSeconds, *randomCorner.medianClearSeconds / 4);

    const SimulationResult expert = SimulateStage(BandStage(), Options(ExpertPlayer(), 20));
    const SimulationResult casual = SimulateStage(BandStage(), Options(CasualPlayer(), 20));
    EXPECT_EQ(expert.clearedShare, 1);
    EXPECT_EQ(casual.clearedShare, 1);
    EXPECT_GT(casual.ballsLostPerMinute, 0.2);
    EXPECT_GT(casual.ballsLostPerMinute, 4 * expert.ballsLostPerMinute);
    ASSERT_TRUE(expert.medianClearSeconds && casual.medianClearSeconds);
    EXPECT_LT(*expert.medianClearSeconds, *casual.medianClearSeconds);

    SimulationOptions hard = Options(CasualPlayer(), 20);
    hard.settings = PresetSettings(GamePreset::Hard);
    hard.settings.balls = UnlimitedBalls;
    const SimulationResult casualHard = SimulateStage(BandStage(), hard);
    EXPECT_GT(casualHard.ballsLostPerMinute, 2 * casual.ballsLostPerMinute);
}
