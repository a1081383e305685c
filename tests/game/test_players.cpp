#include "Game.h"
#include "GameMath.h"
#include "PlayerRegistry.h"
#include "Simulate.h"
#include "Stages.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

using namespace dovrane;
using dovrane::test::BrickAt;
using dovrane::test::RandomStage;
using dovrane::test::WhatOverlaps;

namespace {

const PlayerRecord* const AllPlayers[] = {&RandomPlayer(), &ExpertPlayer(), &CasualPlayer()};

// Where a ball's centre at (cx, cy), moving along (dx, dy) downwards, meets
// the paddle's line (y = 489), bouncing off the side walls.
double Landing(double cx, double cy, double dx, double dy) {
    double x = cx + dx * (489 - cy) / dy;
    while (x < 3 || x > 357)
        x = x < 3 ? 6 - x : 714 - x;
    return x;
}

// A fingerprint of a game's state: every bit of the ball, the paddle and
// the counts.
std::uint64_t Fingerprint(const Game& game) {
    std::uint64_t h = 1469598103934665603u;
    auto mix = [&](std::uint64_t v) { h = (h ^ v) * 1099511628211u; };
    mix(std::bit_cast<std::uint64_t>(game.ball().x));
    mix(std::bit_cast<std::uint64_t>(game.ball().y));
    mix(std::bit_cast<std::uint64_t>(game.ball().dx));
    mix(std::bit_cast<std::uint64_t>(game.ball().dy));
    mix(std::bit_cast<std::uint64_t>(game.paddleX()));
    mix(static_cast<std::uint64_t>(game.stats().hits));
    mix(static_cast<std::uint64_t>(game.stats().livesLost));
    return h;
}

} // namespace

// The registry: the built-in players in their order, found by key; a player
// made at run time joins it (before the ones kept for comparison) and plays
// as its parameters say; a record that cannot play, or a key taken, is
// refused.
TEST(PlayerRegistry, HoldsThePlayersAndTakesNewOnes) {
    PlayerRegistry registry;
    EXPECT_EQ(registry.Keys(), "expert, casual, random");
    ASSERT_NE(registry.Find("casual"), nullptr);
    EXPECT_EQ(registry.Find("casual")->caption, "初心者");
    EXPECT_EQ(registry.Find("expert")->parameters, ExpertParameters);
    EXPECT_EQ(registry.Find("random")->parameters, RandomParameters);
    EXPECT_EQ(registry.Find("Expert"), nullptr);
    EXPECT_EQ(registry.Find(""), nullptr);
    ASSERT_NE(registry.Find(DefaultPlayerKey), nullptr);

    PlayerRecord slow = CasualPlayer();
    slow.key = "slow-hand";
    slow.caption = "遅い手";
    slow.forComparison = false;
    slow.parameters.paddleSpeed = 150;
    EXPECT_EQ(registry.Add(slow), "");
    EXPECT_EQ(registry.Keys(), "expert, casual, slow-hand, random");
    const PlayerRegistry::Entry found = registry.Find("slow-hand");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->parameters.paddleSpeed, 150);
    EXPECT_EQ(registry.Add(slow), "there is a player 'slow-hand' already");

    struct Bad {
        const char* key;
        const char* caption;
        double paddleSpeed;
        const char* problem;
    };
    const Bad bad[] = {
        {"", "x", 600, "a player's key is 1 to 32"},
        {"Fast", "x", 600, "a player's key is 1 to 32"},
        {"9lives", "x", 600, "a player's key is 1 to 32"},
        {"a b", "x", 600, "a player's key is 1 to 32"},
        {"abcdefghijabcdefghijabcdefghijabc", "x", 600, "a player's key is 1 to 32"},
        {"quiet", "", 600, "the player 'quiet' has no caption"},
        {"nan-hand", "x", std::nan(""), "the player 'nan-hand': the paddle speed"},
        {"no-hand", "x", 0, "the player 'no-hand': the paddle speed"},
    };
    for (const Bad& b : bad) {
        PlayerRecord r = ExpertPlayer();
        r.key = b.key;
        r.caption = b.caption;
        r.parameters.paddleSpeed = b.paddleSpeed;
        EXPECT_EQ(registry.Add(r).rfind(b.problem, 0), 0u) << b.key;
    }
    EXPECT_EQ(registry.All().size(), 4u);

    // The hand's speed is the player's: the same player with a slower hand
    // plays another game on a fast ball.
    GameOptions options;
    options.settings.ballSpeed = 1200;
    options.settings.balls = UnlimitedBalls;
    options.player = ExpertParameters;
    const BrickTable table = RandomStage(4, 2);
    Game quick(table, options);
    options.player = found->parameters;
    options.player->reactionSeconds = ExpertParameters.reactionSeconds;
    Game slowGame(table, options);
    for (int i = 0; i < 5000; ++i) {
        quick.step();
        slowGame.step();
    }
    EXPECT_NE(Fingerprint(quick), Fingerprint(slowGame));
}

// What the help and the manual say of a player comes from its parameters.
TEST(PlayerRegistry, DescribesAPlayerByItsParameters) {
    EXPECT_EQ(PlayerText(CasualParameters),
              "reacts 0.3 to 0.45 s after it looks, looks every 0.2 s, predicts where the ball "
              "meets the paddle within 4 px plus 25 % of the path still to travel, places the "
              "paddle within 8 px (about 19 degrees on a 60 px paddle), aims up to 0.5 of the "
              "paddle's half width (35 degrees) at the lowest brick left, and moves the paddle at "
              "up to 600 px/s.");
    EXPECT_EQ(PlayerText(RandomParameters).rfind("sees at once and never predicts", 0), 0u);
    EXPECT_NE(PlayerText(RandomParameters).find("+-30 px"), std::string::npos);
    PlayerParameters mouse = ExpertParameters;
    mouse.paddleSpeed = std::numeric_limits<double>::infinity();
    EXPECT_NE(PlayerText(mouse).find("moves the paddle as fast as it likes"), std::string::npos);
}

// A player draws from the game's generator only: the same seed gives the
// same game step for step, another seed another game; and handing the
// paddle from one player to another is part of the same replay.
TEST(Players, PlayTheSameGameForTheSameSeed) {
    const BrickTable table = RandomStage(12, 3);
    for (const PlayerRecord* player : AllPlayers) {
        const PlayerParameters& kind = player->parameters;
        auto play = [&](std::uint64_t seed) {
            GameOptions options;
            options.seed = seed;
            options.settings.balls = UnlimitedBalls;
            options.player = kind;
            Game game(table, options);
            std::vector<std::uint64_t> trace;
            for (int step = 0; step < 20000; ++step) {
                if (step == 9000)
                    game.setPlayer(kind == CasualParameters ? ExpertParameters : CasualParameters);
                if (step == 15000)
                    game.setPlayer(kind);
                game.step();
                trace.push_back(Fingerprint(game));
            }
            EXPECT_GT(game.stats().hits, 0) << player->key;
            return trace;
        };
        EXPECT_EQ(play(3), play(3)) << player->key;
        EXPECT_NE(play(3), play(4)) << player->key;
    }
}

TEST(Players, TakeAndGiveBackThePaddle) {
    Game game(RandomStage(3, 2));
    EXPECT_EQ(game.player(), nullptr);
    EXPECT_FALSE(game.autoPlay());
    game.setAutoPlay(true);
    ASSERT_NE(game.player(), nullptr);
    EXPECT_EQ(*game.player(), RandomParameters);
    EXPECT_TRUE(game.setPlayer(ExpertParameters));
    game.setAutoPlay(true); // keeps the player that is on
    EXPECT_EQ(*game.player(), ExpertParameters);
    EXPECT_TRUE(game.autoPlay());
    game.step();
    EXPECT_FALSE(game.ball().waiting) << "a player launches at once";
    game.setAutoPlay(false);
    EXPECT_EQ(game.player(), nullptr);
    GameOptions options;
    options.player = CasualParameters;
    EXPECT_EQ(*Game(RandomStage(3, 2), options).player(), CasualParameters);

    // A player that cannot play is refused, and changes nothing.
    PlayerParameters frozen = ExpertParameters;
    frozen.paddleSpeed = std::nan("");
    EXPECT_FALSE(game.setPlayer(frozen));
    EXPECT_EQ(game.player(), nullptr);
    options.player = frozen;
    EXPECT_THROW(Game(RandomStage(3, 2), options), std::invalid_argument);
}

// A falling ball placed at a moment: the paddle stays put for the player's
// reaction time; then the expert's goes where the ball will land, with the
// ball meeting it off centre so that it leaves towards the lowest brick.
TEST(Players, ReactPredictAndAim) {
    struct Case {
        double x, y, dx, dy; // the ball placed
    };
    const Case cases[] = {
        {100, 200, 0.3, 0.954}, {300, 120, 0.8, 0.6}, {20, 300, -0.6, 0.8},
        {200, 60, -0.9, 0.436}, {177, 420, 0, 1},     {340, 250, 0.5, 0.866},
    };
    for (const PlayerRecord* player : {&ExpertPlayer(), &CasualPlayer()}) {
        const PlayerParameters& p = player->parameters;
        const bool expert = p == ExpertParameters;
        int caught = 0;
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            BrickTable table{};
            table[40] = BrickAt(60, 100, 90, 110, 9); // the lowest brick: aimed at
            table[5] = BrickAt(200, 20, 230, 30, 9);
            GameOptions options;
            options.seed = i;
            options.player = p;
            Game game(table, options);
            const double start = game.paddleX();
            ASSERT_TRUE(game.placeBall(c.x, c.y, c.dx, c.dy));
            const double length = std::hypot(c.dx, c.dy);
            const double land = Landing(c.x + 3, c.y + 3, c.dx / length, c.dy / length);
            int moved = -1;
            for (int step = 1;
                 step < 2000 && game.stats().paddleHits == 0 && game.stats().livesLost == 0;
                 ++step) {
                game.step();
                if (moved < 0 && game.paddleX() != start)
                    moved = step;
            }
            const std::string what = player->key + " case " + std::to_string(i);
            // It reacts no sooner than its reaction time allows (a ball that
            // lands under the paddle's middle needs no move).
            if (moved >= 0) {
                EXPECT_GE(moved, std::floor(p.reactionSeconds * 240)) << what;
            }
            if (game.stats().livesLost > 0 || !expert)
                continue;
            ++caught;
            // Where it met the paddle's top: the ball went on after it in
            // the same step.
            const Game::Ball& b = game.ball();
            const double cx = b.x + 3 - b.dx * (b.y - 486) / b.dy;
            // Aimed at the underside of the lowest brick, (75, 113).
            const double aimed = GameAtanDegrees((75 - cx) / (489 - 113));
            const double sent = std::atan2(b.dx, -b.dy) * 180 / GamePi;
            const double limit = p.maxAimOffset * 70;
            EXPECT_NEAR(sent, std::clamp(aimed, -limit, limit), 5) << what;
            EXPECT_NEAR(cx, land, 1e-6) << what << ": landed where it was predicted";
        }
        if (expert) {
            EXPECT_EQ(caught, static_cast<int>(std::size(cases))) << "an expert misses none";
        }
    }
}

// A hand with a movement time: after the reaction the paddle's target
// leaves where it stood along a minimum-jerk path and arrives at the
// decision in a + b log2(1 + D / HandTargetPx) seconds, not at once; the
// same player without one jumps there in the step the decision takes hold.
TEST(Players, MoveTheirHandInFittsTime) {
    BrickTable table{};
    table[40] = BrickAt(60, 100, 90, 110, 9);
    PlayerParameters p = ExpertParameters;
    p.reactionJitterSeconds = 0;
    p.lookSeconds = 5; // one decision on the ball's way down
    p.predictionErrorPx = p.predictionErrorPerPx = p.aimErrorPx = 0;
    p.paddleSpeed = std::numeric_limits<double>::infinity();
    const auto targets = [&](const PlayerParameters& who) {
        GameOptions options;
        options.player = who;
        Game game(table, options);
        EXPECT_TRUE(game.placeBall(330, 150, -0.55, 0.835)); // meets no wall
        std::vector<double> seen{game.paddleTarget()};
        for (int step = 0; step < 240 && game.stats().paddleHits == 0; ++step) {
            game.step();
            seen.push_back(game.paddleTarget());
        }
        return seen;
    };
    const std::vector<double> jump = targets(p);
    PlayerParameters hand = p;
    hand.moveSeconds = 0.1;
    hand.moveSecondsPerBit = 0.08;
    const std::vector<double> smooth = targets(hand);
    ASSERT_GT(jump.size(), 120u);
    const auto reaction = static_cast<std::size_t>(p.reactionSeconds * 240);
    const double from = jump.front(), to = jump[reaction + 2];
    ASSERT_GT(std::abs(to - from), 50);
    EXPECT_EQ(jump[reaction + 1], to) << "without a hand the target jumps";
    const double ticks = HandSeconds(hand, to - from) * 240;
    EXPECT_DOUBLE_EQ(HandSeconds(hand, to - from),
                     0.1 + 0.08 * std::log2(1 + std::abs(to - from) / HandTargetPx));
    ASSERT_GT(smooth.size(), reaction + static_cast<std::size_t>(ticks) + 2);
    // Where the path puts it, a quarter, half and all of the way in.
    for (const double share : {0.25, 0.5, 1.0}) {
        const auto at = reaction + 1 + static_cast<std::size_t>(std::ceil(share * ticks));
        const double u = std::min(1.0, static_cast<double>(at - reaction - 1) / ticks);
        EXPECT_NEAR(smooth[at], from + (to - from) * MinimumJerk(u), 1e-9) << share;
    }
    EXPECT_NEAR(smooth[reaction + 1 + static_cast<std::size_t>(ticks / 2)], (from + to) / 2,
                0.05 * std::abs(to - from));
    EXPECT_EQ(MinimumJerk(-1), 0);
    EXPECT_EQ(MinimumJerk(0.5), 0.5);
    EXPECT_EQ(MinimumJerk(2), 1);

    // A hand's time is a parameter like the others: out of range refused.
    for (const double bad : {-0.1, 11.0, std::nan("")}) {
        PlayerParameters wrong = hand;
        wrong.moveSecondsPerBit = bad;
        EXPECT_FALSE(PlayerProblem(wrong).empty()) << bad;
    }
    EXPECT_TRUE(PlayerProblem(hand).empty());
}

// The same seed on the same stage gives exactly these runs, on every
// processor and build (the game's own arithmetic, without FMA contraction):
// any change to the physics, the players or their draws shows here. With
// unlimited balls, as the game was before balls ran out.
//
// They were pinned at FiguresVersion 1. A change that moves them changes
// what figures kept on disk mean: raise FiguresVersion with the new pins,
// so that the cache never shows figures of the old game.
TEST(Players, PinnedFiguresOfOneSeedOnOneStage) {
    constexpr int PinnedAtVersion = 1;
    EXPECT_EQ(FiguresVersion, PinnedAtVersion) << "pin the figures below again at the new version";
    const std::string raise = ": the figures changed; raise FiguresVersion and pin them again";
    const BrickTable table = RandomStage(5, 3);
    struct Pinned {
        const PlayerRecord& player;
        std::int64_t steps, hits;
        int livesLost;
        std::int64_t lastTenthSteps;
        std::uint64_t fell;    // a fingerprint of when each brick fell
        std::uint64_t figures; // a fingerprint of a simulation's figures
    };
    const Pinned pinned[] = {
        {RandomPlayer(), 103484, 389, 38, 38755, 15940538455722987554u, 1135269803845706874u},
        {ExpertPlayer(), 89038, 389, 3, 26555, 2834111860483276800u, 9804117558249532440u},
        {CasualPlayer(), 104946, 389, 47, 31227, 10572508937037310136u, 12269993313076458126u},
    };
    for (const Pinned& expected : pinned) {
        const std::string name = expected.player.key;
        SimulationOptions options;
        options.seed = 2024;
        options.player = expected.player;
        options.timeLimitSeconds = 900;
        options.brickFigures = true;
        options.settings = PresetSettings(GamePreset::Hard);
        options.settings.balls = UnlimitedBalls;
        const RunResult r = PlayRun(table, options, 3);
        std::uint64_t fell = 1469598103934665603u;
        for (const std::uint32_t at : r.fellAtStep)
            fell = (fell ^ at) * 1099511628211u;
        EXPECT_EQ(r.steps, expected.steps) << name << raise;
        EXPECT_EQ(r.hits, expected.hits) << name << raise;
        EXPECT_EQ(r.livesLost, expected.livesLost) << name << raise;
        EXPECT_EQ(r.lastTenthSteps, expected.lastTenthSteps) << name << raise;
        EXPECT_EQ(fell, expected.fell) << name << raise;

        options.settings = {};
        options.settings.balls = UnlimitedBalls;
        options.runs = 8;
        options.timeLimitSeconds = 240;
        const SimulationResult s = SimulateStage(table, options);
        std::uint64_t figures = 1469598103934665603u;
        auto mix = [&](double v) {
            figures = (figures ^ std::bit_cast<std::uint64_t>(v)) * 1099511628211u;
        };
        mix(s.clearedShare);
        mix(s.p10ClearSeconds.value_or(-1));
        mix(s.medianClearSeconds.value_or(-1));
        mix(s.p90ClearSeconds.value_or(-1));
        mix(s.ballsLostPerMinute);
        mix(s.hardnessRemovedShare);
        mix(s.lastTenthSeconds.value_or(-1));
        mix(s.medianHits);
        for (const BrickFigures& b : s.bricks) {
            mix(b.fellShare);
            mix(b.medianFallSeconds.value_or(-1));
        }
        EXPECT_EQ(figures, expected.figures) << name << raise;
    }
}
