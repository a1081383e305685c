#include "Game.h"
#include "GameMath.h"
#include "Simulate.h"
#include "Stages.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

using namespace dovrane;
using dovrane::test::BrickAt;
using dovrane::test::RandomStage;
using dovrane::test::WhatOverlaps;

namespace {

constexpr PlayerKind AllPlayers[] = {PlayerKind::Random, PlayerKind::Expert, PlayerKind::Casual};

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

TEST(Players, HaveTheirNames) {
    for (const PlayerKind k : AllPlayers)
        EXPECT_EQ(PlayerFromName(PlayerName(k)), k);
    EXPECT_STREQ(PlayerName(PlayerKind::Casual), "casual");
    EXPECT_EQ(PlayerFromName("Expert"), std::nullopt);
    EXPECT_EQ(PlayerFromName("none"), std::nullopt);
}

// A player draws from the game's generator only: the same seed gives the
// same game step for step, another seed another game; and handing the
// paddle from one player to another is part of the same replay.
TEST(Players, PlayTheSameGameForTheSameSeed) {
    const BrickTable table = RandomStage(12, 3);
    for (const PlayerKind kind : AllPlayers) {
        auto play = [&](std::uint64_t seed) {
            GameOptions options;
            options.seed = seed;
            options.player = kind;
            Game game(table, options);
            std::vector<std::uint64_t> trace;
            for (int step = 0; step < 20000; ++step) {
                if (step == 9000)
                    game.setPlayer(kind == PlayerKind::Casual ? PlayerKind::Expert
                                                              : PlayerKind::Casual);
                if (step == 15000)
                    game.setPlayer(kind);
                game.step();
                trace.push_back(Fingerprint(game));
            }
            EXPECT_GT(game.stats().hits, 0) << PlayerName(kind);
            return trace;
        };
        EXPECT_EQ(play(3), play(3)) << PlayerName(kind);
        EXPECT_NE(play(3), play(4)) << PlayerName(kind);
    }
}

TEST(Players, TakeAndGiveBackThePaddle) {
    Game game(RandomStage(3, 2));
    EXPECT_EQ(game.player(), std::nullopt);
    EXPECT_FALSE(game.autoPlay());
    game.setAutoPlay(true);
    EXPECT_EQ(game.player(), PlayerKind::Random);
    game.setPlayer(PlayerKind::Expert);
    game.setAutoPlay(true); // keeps the player that is on
    EXPECT_EQ(game.player(), PlayerKind::Expert);
    EXPECT_TRUE(game.autoPlay());
    game.step();
    EXPECT_FALSE(game.ball().waiting) << "a player launches at once";
    game.setAutoPlay(false);
    EXPECT_EQ(game.player(), std::nullopt);
    GameOptions options;
    options.player = PlayerKind::Casual;
    EXPECT_EQ(Game(RandomStage(3, 2), options).player(), PlayerKind::Casual);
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
    for (const PlayerKind kind : {PlayerKind::Expert, PlayerKind::Casual}) {
        const PlayerParameters& p =
            kind == PlayerKind::Expert ? ExpertParameters : CasualParameters;
        int caught = 0;
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            BrickTable table{};
            table[40] = BrickAt(60, 100, 90, 110, 9); // the lowest brick: aimed at
            table[5] = BrickAt(200, 20, 230, 30, 9);
            GameOptions options;
            options.seed = i;
            options.player = kind;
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
            const std::string what = std::string(PlayerName(kind)) + " case " + std::to_string(i);
            // It reacts no sooner than its reaction time allows (a ball that
            // lands under the paddle's middle needs no move).
            if (moved >= 0) {
                EXPECT_GE(moved, std::floor(p.reactionSeconds * 240)) << what;
            }
            if (game.stats().livesLost > 0 || kind != PlayerKind::Expert)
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
        if (kind == PlayerKind::Expert) {
            EXPECT_EQ(caught, static_cast<int>(std::size(cases))) << "an expert misses none";
        }
    }
}

// The same seed on the same stage gives exactly these runs, on every
// processor and build (the game's own arithmetic, without FMA contraction):
// any change to the physics, the players or their draws shows here.
TEST(Players, PinnedFiguresOfOneSeedOnOneStage) {
    const BrickTable table = RandomStage(5, 3);
    struct Pinned {
        PlayerKind player;
        std::int64_t steps, hits;
        int livesLost;
        std::int64_t lastTenthSteps;
        std::uint64_t fell;    // a fingerprint of when each brick fell
        std::uint64_t figures; // a fingerprint of a simulation's figures
    };
    const Pinned pinned[] = {
        {PlayerKind::Random, 103484, 389, 38, 38755, 15940538455722987554u, 1135269803845706874u},
        {PlayerKind::Expert, 89038, 389, 3, 26555, 2834111860483276800u, 9804117558249532440u},
        {PlayerKind::Casual, 104946, 389, 47, 31227, 10572508937037310136u, 12269993313076458126u},
    };
    for (const Pinned& expected : pinned) {
        const std::string name = PlayerName(expected.player);
        SimulationOptions options;
        options.seed = 2024;
        options.player = expected.player;
        options.timeLimitSeconds = 900;
        options.brickFigures = true;
        options.settings = PresetSettings(GamePreset::Hard);
        const RunResult r = PlayRun(table, options, 3);
        std::uint64_t fell = 1469598103934665603u;
        for (const std::uint32_t at : r.fellAtStep)
            fell = (fell ^ at) * 1099511628211u;
        EXPECT_EQ(r.steps, expected.steps) << name;
        EXPECT_EQ(r.hits, expected.hits) << name;
        EXPECT_EQ(r.livesLost, expected.livesLost) << name;
        EXPECT_EQ(r.lastTenthSteps, expected.lastTenthSteps) << name;
        EXPECT_EQ(fell, expected.fell) << name;

        options.settings = {};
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
        EXPECT_EQ(figures, expected.figures) << name;
    }
}
