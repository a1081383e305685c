#include "Clock.h"
#include "Game.h"
#include "GameMath.h"
#include "Stages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

using namespace dovrane;
using dovrane::test::BrickAt;
using dovrane::test::FullStage;
using dovrane::test::RandomStage;
using dovrane::test::WhatOverlaps;

namespace {

constexpr double Pi = 3.14159265358979323846;
const double MinVertical = std::sin(20 * Pi / 180); // |dy| of the flattest ball allowed

// The speed factor at which one step carries the ball `pixels` far.
double FactorForStep(double pixels) {
    return pixels * Game::StepsPerSecond / Game::BallSpeed;
}

// One brick in the top-left corner, out of the way, so that the game does
// not end.
BrickTable AlmostEmpty() {
    BrickTable t{};
    t[0] = BrickAt(0, 0, 1, 1);
    return t;
}

// Steps until the condition holds, at most `limit` steps; false if it never did.
template <class F> bool StepUntil(Game& game, int limit, F&& done) {
    for (int i = 0; i < limit; ++i) {
        if (done())
            return true;
        game.step();
    }
    return done();
}

} // namespace

TEST(BrickBox, IsThePaintedBoxClippedToTheBrickArea) {
    struct Case {
        Brick brick;
        std::optional<PixelBox> box;
    };
    const Case cases[] = {
        {{90, 30, 30, 10, 0, 2}, PixelBox{91, 31, 120, 40}}, // a brick placed with the mouse
        {{330, 390, 30, 10, 0, 2}, PixelBox{331, 391, 360, 400}},
        {{100, 100, 2, 2, 0, 1}, PixelBox{101, 101, 102, 102}},     // one pixel
        {{100, 100, 1, 1, 0, 1}, PixelBox{100, 100, 102, 102}},     // corners swapped: 2 x 2
        {{100, 100, 0, 0, 0, 1}, PixelBox{99, 99, 102, 102}},       // 3 x 3
        {{-20, -5, 30, 10, 0, 1}, PixelBox{0, 0, 10, 5}},           // sticking out top-left
        {{300, 395, 255, 255, 0, 1}, PixelBox{301, 396, 360, 401}}, // clipped right and below
        {{0, 399, 30, 2, 0, 1}, PixelBox{1, 400, 30, 401}},         // the canvas's last row
        {{0, 400, 30, 10, 0, 1}, std::nullopt},                     // below the canvas
        {{359, 0, 30, 10, 0, 1}, std::nullopt},                     // beyond the right wall
        {{-32768, -32768, 255, 255, 0, 1}, std::nullopt},
        {{32767, 32767, 255, 255, 0, 1}, std::nullopt}, // corners past the 16-bit range
        {{-256, 0, 255, 10, 0, 1}, std::nullopt},       // ends at x = -2
    };
    for (const Case& c : cases) {
        const auto box = BrickBox(c.brick);
        ASSERT_EQ(box.has_value(), c.box.has_value()) << c.brick.X << "," << c.brick.Y;
        if (box) {
            EXPECT_EQ(*box, *c.box) << c.brick.X << "," << c.brick.Y << ": " << box->left << ","
                                    << box->top << "," << box->right << "," << box->bottom;
        }
    }
}

TEST(Game, TakesTheBricksInPlayFromTheTable) {
    BrickTable table{};
    table[0] = Brick{0, 0, 30, 10, 0x123456, 3};
    table[5] = Brick{150, 0, 30, 10, 0, 0};       // empty slot
    table[7] = Brick{0, 600, 30, 10, 0, 9};       // off the canvas
    table[9] = Brick{200, 200, 1, 1, 0, 4};       // tiny, still painted
    table[480] = Brick{100, 300, 30, 10, 0, 255}; // the spare slot takes part
    const Game game(table);
    ASSERT_EQ(game.bricks().size(), 3u);
    EXPECT_EQ(game.bricks()[0].slot, 0);
    EXPECT_EQ(game.bricks()[0].color, 0x123456);
    EXPECT_EQ(game.bricks()[1].slot, 9);
    EXPECT_EQ(game.bricks()[2].slot, 480);
    EXPECT_EQ(game.bricks()[2].hardness, 255);
    EXPECT_EQ(game.stats().bricksAtStart, 3);
    EXPECT_EQ(game.stats().bricksLeft, 3);
    EXPECT_EQ(game.stats().totalHardness, 3 + 4 + 255);
    EXPECT_FALSE(game.stats().cleared);
    EXPECT_TRUE(game.ball().waiting);
    EXPECT_EQ(game.ball().x, game.paddleX() + 27);
    EXPECT_EQ(game.ball().y + Game::BallSize, Game::PaddleTop);

    // The game took a copy: editing the table afterwards changes nothing.
    table[0].Hardness = 0;
    EXPECT_EQ(game.bricks()[0].hardness, 3);
}

// Bricks off the canvas are not in play; a brick drawn only in the canvas's
// last column stands behind the right wall and is counted as out of reach.
// With nothing in play the game is over before it starts, and not cleared.
TEST(Game, AStageWithNoBrickInPlayHasNothingToPlay) {
    BrickTable table{};
    table[3] = Brick{0, 500, 30, 10, 0, 5};  // below the canvas
    table[11] = Brick{359, 0, 30, 10, 0, 2}; // drawn in column 360 only
    table[480] = Brick{359, 390, 2, 2, 0, 1};
    for (const bool withPlayer : {false, true}) {
        GameOptions options;
        if (withPlayer)
            options.player = ExpertParameters;
        Game game(table, options);
        EXPECT_TRUE(game.bricks().empty());
        EXPECT_EQ(game.stats().bricksOutOfReach, 2);
        EXPECT_EQ(game.outOfReach(), (std::vector<int>{11, 480}));
        EXPECT_TRUE(game.stats().nothingToPlay());
        EXPECT_FALSE(game.stats().cleared);
        EXPECT_TRUE(game.over());
        EXPECT_FALSE(game.launch(0));
        EXPECT_FALSE(game.placeBall(100, 100, 0, -1));
        game.step();
        EXPECT_EQ(game.stats().steps, 0);
        EXPECT_TRUE(game.ball().waiting);
    }

    // Beside a brick in play, the one behind the wall is still out of reach,
    // and clearing the other clears the stage.
    table[200] = BrickAt(150, 300, 210, 310);
    GameOptions options;
    options.player = ExpertParameters;
    Game game(table, options);
    EXPECT_EQ(game.stats().bricksAtStart, 1);
    EXPECT_EQ(game.stats().bricksOutOfReach, 2);
    ASSERT_TRUE(StepUntil(game, 240 * 60, [&] { return game.over(); }));
    EXPECT_TRUE(game.stats().cleared);
}

// The properties that hold after every step, over random stages (bricks
// overlapping, off the grid, tiny), random speeds up to 1000x and random
// input: the ball is never inside a brick or the paddle or beyond the
// walls, moves at its constant speed never flatter than 20 degrees, and the
// counts agree with the bricks.
TEST(GameProperties, HoldAfterEveryStepOverRandomStages) {
    const double speeds[] = {1, 3.7, 40, 400, 1000};
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        const BrickTable table = RandomStage(seed, 3);
        SplitMix64 input(seed * 7919);
        GameOptions options;
        options.seed = seed;
        options.speedFactor = speeds[seed % 5];
        if (seed % 4 == 1)
            options.player = seed % 3 == 0 ? ExpertParameters : CasualParameters;
        else if (seed % 2 == 0)
            options.player = RandomParameters;
        // Rules from one end of their ranges to the other.
        options.settings.paddleWidth = std::vector{6.0, 48.0, 60.0, 80.0, 200.0, 360.0}[seed % 6];
        options.settings.ballSpeed = std::vector{30.0, 240.0, 360.0, 3000.0}[seed % 4];
        options.settings.speedUp = std::vector{0.0, 0.02, 1.0}[seed % 3];
        options.settings.speedCap = std::vector{1.0, 1.5, 10.0}[seed % 3];
        Game game(table, options);
        std::int64_t hits = 0;
        for (int step = 0; step < 2500 && !game.stats().cleared; ++step) {
            const std::uint64_t what = input.next() % 64;
            if (what == 0)
                game.setPaddleTarget(input.uniform(-50, 410));
            else if (what == 1)
                game.launch(input.uniform(-90, 90));
            else if (what == 2 && step % 500 == 0)
                game.setAutoPlay(!game.autoPlay());
            else if (what < 8)
                game.launch();
            game.step();

            const auto where = [&] {
                return "seed " + std::to_string(seed) + ", step " + std::to_string(step) +
                       ": ball " + std::to_string(game.ball().x) + "," +
                       std::to_string(game.ball().y);
            };
            ASSERT_EQ(WhatOverlaps(game), "") << where();
            const Game::Ball& ball = game.ball();
            if (!ball.waiting) {
                ASSERT_NEAR(std::hypot(ball.dx, ball.dy), 1.0, 1e-12) << where();
                ASSERT_GE(std::abs(ball.dy), MinVertical - 1e-12) << where();
            }
            ASSERT_GE(game.paddleX(), 0);
            ASSERT_LE(game.paddleX(), Game::FieldWidth - game.paddleWidth());

            const GameStats& s = game.stats();
            ASSERT_GE(s.hits, hits) << where();
            hits = s.hits;
            std::int64_t taken = 0;
            int left = 0;
            for (const PlayBrick& b : game.bricks()) {
                ASSERT_GE(b.hardness, 0);
                taken += b.startHardness - b.hardness;
                left += b.hardness > 0;
            }
            ASSERT_EQ(taken, s.hits) << where();
            ASSERT_EQ(left, s.bricksLeft) << where();
            ASSERT_EQ(s.cleared, left == 0) << where();
        }
    }
}

// A brick above the middle of the paddle, a ball launched straight up: it
// bounces between the brick and the paddle until the brick has taken
// exactly its hardness in hits, and then flies through to the top wall.
TEST(Game, ABrickGoesAfterExactlyItsHardnessInHits) {
    for (const int hardness : {1, 2, 7, 30, 255}) {
        BrickTable table{};
        table[100] = BrickAt(150, 200, 210, 210, hardness);
        table[101] = BrickAt(0, 0, 30, 10); // keeps the game going afterwards
        GameOptions options;
        options.speedFactor = 20;
        Game game(table, options);
        game.launch(0);
        // Until the brick breaks, the ball stays below it; then it flies
        // past, up to the top wall.
        ASSERT_TRUE(StepUntil(game, 100000, [&] {
            if (game.bricks()[0].hardness > 0) {
                EXPECT_GE(game.ball().y, 210) << hardness;
            }
            return game.ball().y < 150;
        })) << hardness;
        EXPECT_EQ(game.stats().hits, hardness);
        EXPECT_EQ(game.bricks()[0].hardness, 0);
        EXPECT_EQ(game.stats().paddleHits, hardness) << "one trip per hit";
        EXPECT_EQ(game.stats().bricksLeft, 1);
        EXPECT_EQ(game.stats().livesLost, 0);
    }
}

TEST(Game, AStageOfHardnessOneIsClearedAfterOneHitPerBrick) {
    std::vector<BrickTable> stages{FullStage(1)};
    for (std::uint64_t seed = 100; seed < 110; ++seed)
        stages.push_back(RandomStage(seed, 1));
    for (std::size_t i = 0; i < stages.size(); ++i) {
        GameOptions options;
        options.player = RandomParameters;
        options.seed = i;
        options.speedFactor = 8; // at which even the random player misses now and then
        options.settings.balls = UnlimitedBalls;
        Game game(stages[i], options);
        ASSERT_GT(game.stats().bricksAtStart, 0);
        ASSERT_TRUE(StepUntil(game, 2000000, [&] { return game.stats().cleared; })) << i;
        EXPECT_EQ(game.stats().hits, game.stats().bricksAtStart) << i;
        EXPECT_EQ(game.stats().bricksLeft, 0);
        for (const PlayBrick& b : game.bricks())
            EXPECT_EQ(b.hardness, 0);
    }
}

TEST(Game, ReplayingTheSameInputsGivesTheSameGame) {
    const BrickTable table = RandomStage(77, 4);
    auto play = [&](std::uint64_t seed, std::vector<Game::Ball>& balls,
                    std::vector<double>& paddles, std::vector<GameStats>& stats,
                    std::vector<int>& hardness) {
        GameOptions options;
        options.seed = seed;
        options.speedFactor = 3;
        Game game(table, options);
        SplitMix64 input(5); // the same input every time
        for (int step = 0; step < 6000; ++step) {
            if (input.next() % 100 == 0)
                game.setPaddleTarget(input.uniform(0, 360));
            if (step % 700 == 0)
                game.launch(); // from the game's own generator
            if (step == 3000)
                game.setAutoPlay(true);
            game.step();
            balls.push_back(game.ball());
            paddles.push_back(game.paddleX());
            stats.push_back(game.stats());
            for (const PlayBrick& b : game.bricks())
                hardness.push_back(b.hardness);
        }
    };
    std::vector<Game::Ball> balls[3];
    std::vector<double> paddles[3];
    std::vector<GameStats> stats[3];
    std::vector<int> hardness[3];
    play(9, balls[0], paddles[0], stats[0], hardness[0]);
    play(9, balls[1], paddles[1], stats[1], hardness[1]);
    play(10, balls[2], paddles[2], stats[2], hardness[2]);

    auto same = [&](int a, int b) {
        for (std::size_t i = 0; i < balls[a].size(); ++i) {
            const Game::Ball &p = balls[a][i], &q = balls[b][i];
            if (p.x != q.x || p.y != q.y || p.dx != q.dx || p.dy != q.dy ||
                p.waiting != q.waiting || paddles[a][i] != paddles[b][i] ||
                stats[a][i].hits != stats[b][i].hits || stats[a][i].steps != stats[b][i].steps ||
                stats[a][i].livesLost != stats[b][i].livesLost)
                return false;
        }
        return hardness[a] == hardness[b];
    };
    EXPECT_TRUE(same(0, 1));
    EXPECT_GT(stats[0].back().hits, 0) << "the replay should have hit something";
    EXPECT_FALSE(same(0, 2)) << "another seed launches at other angles";
}

// The ball comes straight down at x 177..183 (centre 180); the paddle is
// moved so that the ball's centre meets it `offset` px from its middle.
// Offsets on a 60 px paddle, scaled to the paddle's width: the paddle rule
// runs over the half width, whatever it is.
TEST(Game, WhereTheBallMeetsThePaddleSetsTheAngle) {
    struct Case {
        double offset;
        double degrees; // from straight up, to the right
    };
    const Case cases[] = {{0, 0},   {15, 35},   {-15, -35}, {29, 29 * 70 / 30.0},
                          {30, 70}, {-30, -70}, {32.5, 70}, {-32.5, -70}};
    for (const double width : {60.0, 48.0, 80.0}) {
        for (const Case& c : cases) {
            // Within the half width in proportion; beyond the end by as much.
            const double offset =
                std::abs(c.offset) <= 30
                    ? c.offset * width / 60
                    : std::copysign(width / 2 + std::abs(c.offset) - 30, c.offset);
            GameOptions options;
            options.speedFactor = 4;
            options.settings.paddleWidth = width;
            Game game(AlmostEmpty(), options);
            EXPECT_EQ(game.paddleWidth(), width);
            game.launch(0);
            game.setPaddleTarget(180 - offset);
            ASSERT_TRUE(StepUntil(game, 10000, [&] { return game.stats().paddleHits == 1; }))
                << c.offset;
            EXPECT_EQ(game.paddleX() + width / 2, 180 - offset);
            const double a = c.degrees * Pi / 180;
            EXPECT_NEAR(game.ball().dx, std::sin(a), 1e-12) << width << ": " << c.offset;
            EXPECT_NEAR(game.ball().dy, -std::cos(a), 1e-12) << width << ": " << c.offset;
            EXPECT_GE(-game.ball().dy, MinVertical - 1e-12);
        }
    }
}

// A ball going straight up and down over the paddle's middle: each contact
// with the paddle's top makes it faster by the speed-up, up to the cap; a
// lost ball starts again at the settings' speed.
TEST(Game, TheBallSpeedsUpAtThePaddleUpToTheCap) {
    GameOptions options;
    options.settings = PresetSettings(GamePreset::Hard);
    options.speedFactor = 2;
    Game game(AlmostEmpty(), options);
    EXPECT_EQ(game.ballSpeed(), 720);
    game.launch(0);
    double expected = 360;
    for (int contact = 1; contact <= 30; ++contact) {
        ASSERT_TRUE(StepUntil(game, 10000, [&] { return game.stats().paddleHits == contact; }));
        expected = std::min(expected * 1.02, 540.0);
        EXPECT_EQ(game.ballSpeed(), 2 * expected) << contact;
    }
    EXPECT_EQ(game.ballSpeed(), 1080) << "capped at 1.5 times";
    game.setPaddleTarget(0);
    ASSERT_TRUE(StepUntil(game, 10000, [&] { return game.stats().livesLost == 1; }));
    EXPECT_EQ(game.ballSpeed(), 720);
}

// Two bricks side by side above a ball going straight up: the one that
// covers more of the ball's top takes the hit, whichever slot it is in; on a
// tie, the higher slot. The seam runs at x = 177 + `seam` (the ball spans
// 177..183).
TEST(Game, OfTwoBricksMetAtOnceTheOneCoveringMoreTakesTheHit) {
    struct Case {
        int seam;
        int leftSlot, rightSlot;
        int hitSlot;
    };
    const Case cases[] = {
        {4, 5, 6, 5}, {2, 5, 6, 6}, {3, 5, 6, 6}, // the left covers 4, 2 or 3 of 6 px
        {4, 6, 5, 6}, {2, 6, 5, 5}, {3, 6, 5, 6}, // the same with the slots swapped
        {1, 5, 6, 6}, {5, 6, 5, 6},
    };
    for (const Case& c : cases) {
        BrickTable table{};
        const int seam = 177 + c.seam;
        table[static_cast<std::size_t>(c.leftSlot)] = BrickAt(seam - 30, 100, seam, 110, 5);
        table[static_cast<std::size_t>(c.rightSlot)] = BrickAt(seam, 100, seam + 30, 110, 5);
        Game game(table);
        game.launch(0);
        ASSERT_TRUE(StepUntil(game, 10000, [&] { return game.stats().hits == 1; }));
        for (const PlayBrick& b : game.bricks()) {
            EXPECT_EQ(b.hardness, b.slot == c.hitSlot ? 4 : 5)
                << "seam " << c.seam << ", slot " << b.slot;
        }
        EXPECT_EQ(game.ball().dy, 1) << "the two make one flat face";
    }
}

// No ball leaves a contact flatter than the paddle's flattest angle: one
// placed flat takes that vertical part, upwards, at the wall; one squeezed
// in a gap of its own height leaves along it and takes it at its next
// contact.
TEST(Game, NoBallLeavesAContactMovingSideways) {
    const double minVertical = GameCosDegrees(70), maxHorizontal = GameSinDegrees(70);
    {
        Game game(AlmostEmpty());
        ASSERT_TRUE(game.placeBall(100, 300, 1, 0));
        ASSERT_TRUE(StepUntil(game, 1000, [&] { return game.ball().dx < 0; }));
        EXPECT_EQ(game.ball().dx, -maxHorizontal);
        EXPECT_EQ(game.ball().dy, -minVertical);
    }
    {
        Game game(AlmostEmpty());
        ASSERT_TRUE(game.placeBall(100, 300, -1, 1e-3)); // flat but a little down
        ASSERT_TRUE(StepUntil(game, 1000, [&] { return game.ball().dx > 0; }));
        EXPECT_EQ(game.ball().dx, maxHorizontal);
        EXPECT_EQ(game.ball().dy, minVertical);
    }
    {
        BrickTable table{};
        table[1] = BrickAt(100, 190, 200, 200, 255); // above the gap
        table[2] = BrickAt(100, 206, 200, 216, 255); // below it
        table[3] = BrickAt(0, 0, 1, 1);
        Game game(table);
        ASSERT_TRUE(game.placeBall(150, 200, 0, -1));
        game.step();
        EXPECT_EQ(game.ball().dx, 1);
        EXPECT_EQ(game.ball().dy, 0);
        EXPECT_EQ(game.bricks()[0].hardness, 254) << "the brick above took the hit";
        EXPECT_EQ(game.bricks()[1].hardness, 255);
        ASSERT_TRUE(StepUntil(game, 1000, [&] { return game.ball().dx < 0; }));
        EXPECT_EQ(game.ball().dx, -maxHorizontal) << "off the right wall";
        EXPECT_EQ(game.ball().dy, -minVertical);
        EXPECT_EQ(WhatOverlaps(game), "");
    }
}

TEST(Game, ALostBallCountsAndWaitsOnThePaddle) {
    BrickTable table{};
    table[0] = BrickAt(0, 0, 30, 10);
    GameOptions options;
    options.speedFactor = 4;
    Game game(table, options);
    game.launch(0);
    game.setPaddleTarget(0); // out of the ball's way
    ASSERT_TRUE(StepUntil(game, 10000, [&] { return game.stats().livesLost == 1; }));
    EXPECT_TRUE(game.ball().waiting);
    EXPECT_EQ(game.ball().x, game.paddleX() + 27);
    EXPECT_EQ(game.ball().y, Game::PaddleTop - Game::BallSize);
    EXPECT_EQ(game.stats().paddleHits, 0);

    // Waiting costs no game time, and the ball rides on the paddle.
    const std::int64_t steps = game.stats().steps;
    game.setPaddleTarget(300);
    for (int i = 0; i < 100; ++i)
        game.step();
    EXPECT_EQ(game.stats().steps, steps);
    EXPECT_TRUE(game.ball().waiting);
    EXPECT_EQ(game.ball().x, game.paddleX() + 27);

    // Auto play launches a waiting ball by itself.
    game.setAutoPlay(true);
    game.step();
    EXPECT_FALSE(game.ball().waiting);
    EXPECT_EQ(game.stats().steps, steps + 1);
    EXPECT_EQ(game.stats().livesLost, 1);
}

// A paddle that never moves, and a ball sent past it each time: the game is
// over after exactly the rules' balls, and from then on nothing moves; with
// unlimited balls it goes on.
TEST(Game, TheLastBallThatFallsEndsTheGame) {
    BrickTable table{};
    table[0] = BrickAt(0, 0, 30, 10);
    for (const int balls : {1, 3, MaxBalls, UnlimitedBalls}) {
        GameOptions options;
        options.settings.balls = balls;
        Game game(table, options);
        const int falls = balls == UnlimitedBalls ? 20 : balls;
        ASSERT_EQ(game.ballsLeft(), balls == UnlimitedBalls ? std::nullopt : std::optional(balls));
        for (int fall = 1; fall <= falls; ++fall) {
            ASSERT_FALSE(game.over()) << balls << " balls, fall " << fall;
            ASSERT_TRUE(game.placeBall(10, 450, 0, 1)); // beside the paddle, going down
            ASSERT_TRUE(StepUntil(game, 1000, [&] { return game.stats().livesLost == fall; }));
            if (balls != UnlimitedBalls) {
                EXPECT_EQ(game.ballsLeft(), balls - fall);
            }
        }
        EXPECT_EQ(game.stats().gameOver, balls != UnlimitedBalls) << balls;
        EXPECT_EQ(game.over(), balls != UnlimitedBalls) << balls;
        EXPECT_FALSE(game.stats().cleared);
        if (balls == UnlimitedBalls)
            continue;
        const std::int64_t steps = game.stats().steps;
        EXPECT_FALSE(game.launch(0));
        EXPECT_FALSE(game.placeBall(10, 450, 0, 1));
        game.setAutoPlay(true);
        for (int i = 0; i < 10; ++i)
            game.step();
        EXPECT_EQ(game.stats().steps, steps);
        EXPECT_EQ(game.stats().livesLost, balls);
        EXPECT_EQ(game.ballsLeft(), 0);
    }
}

// A wall of two bricks one pixel thick across the whole field holds the ball
// below it at every speed, for as long as both bricks stand.
TEST(Game, AThinWallHoldsAtEverySpeed) {
    for (const double factor : {1.0, 10.0, 100.0, 1000.0, 10000.0}) {
        BrickTable table{};
        table[10] = BrickAt(0, 200, 180, 201, 255);
        table[11] = BrickAt(180, 200, 360, 201, 255);
        GameOptions options;
        options.player = RandomParameters;
        options.speedFactor = factor;
        options.seed = 3;
        Game game(table, options);
        for (int i = 0; i < 2000 && game.stats().bricksLeft == 2; ++i) {
            game.step();
            ASSERT_EQ(WhatOverlaps(game), "") << factor << "x, step " << i;
            if (game.stats().bricksLeft == 2) {
                ASSERT_GE(game.ball().y, 201) << factor << "x, step " << i;
            }
        }
        EXPECT_GT(game.stats().hits, 0) << factor;
    }
}

// The ball leaves the paddle at 45 degrees (top-right corner on the line
// x - 183 = 486 - y) or at the angle that takes it to the left wall at
// y = 400, and meets exactly a corner in one step that carries it 20 px past
// the contact.
TEST(Game, CornersAreMetExactlyAtAnySpeed) {
    struct Case {
        const char* what;
        double degrees;
        std::vector<std::pair<int, Brick>> bricks; // slot, brick
        double contactX, contactY;                 // the ball's top-left corner at the contact
        int sx, sy;                                // the signs of its direction afterwards
        int hitSlot;                               // -1: no brick is hit
    };
    // Past the corner (277, 386) of a brick to the upper left, overlapping
    // it by 1e-12 px, which is no contact.
    const double by = std::atan((100 - 1e-12) / 100) * 180 / Pi;
    // To the wall a hair below the brick's corner: the ball touches the
    // corner without meeting the brick's face, and the way back up-right is
    // closed by that corner.
    const double wall = -std::atan(177.0 / (86 - 1e-11)) * 180 / Pi;
    const Case cases[] = {
        {"a lone brick's corner", 45, {{5, BrickAt(283, 376, 313, 386)}}, 277, 386, -1, 1, 5},
        {"the seam of two bricks in a row",
         45,
         {{5, BrickAt(283, 376, 313, 386)}, {6, BrickAt(253, 376, 283, 386)}},
         277,
         386,
         1,
         1,
         6},
        {"the seam of two bricks in a column",
         45,
         {{5, BrickAt(283, 376, 313, 386)}, {17, BrickAt(283, 386, 313, 396)}},
         277,
         386,
         -1,
         -1,
         17},
        {"an inner corner of two bricks",
         45,
         {{6, BrickAt(253, 376, 283, 386)}, {17, BrickAt(283, 386, 313, 396)}},
         277,
         386,
         -1,
         1,
         17},
        {"passing a brick's corner", by, {{5, BrickAt(247, 376, 277, 386)}}, 277, 386, 1, -1, -1},
        {"a brick's corner beside the left wall",
         wall,
         {{2, BrickAt(6, 300, 100, 400)}},
         0,
         400 + 1e-11,
         1,
         1,
         -1},
    };
    for (const double extra : {20.0, 2000.0}) {
        for (const Case& c : cases) {
            BrickTable table{};
            for (const auto& [slot, brick] : c.bricks)
                table[static_cast<std::size_t>(slot)] = brick;
            table[479] = BrickAt(0, 0, 1, 1); // far away, so the game does not end
            const double toContact = std::hypot(c.contactX - 177, c.contactY - 486);
            GameOptions options;
            options.speedFactor = FactorForStep(toContact + extra);
            Game game(table, options);
            game.launch(c.degrees);
            const double adx = std::abs(game.ball().dx), ady = std::abs(game.ball().dy);
            game.step();
            ASSERT_EQ(WhatOverlaps(game), "") << c.what;
            if (extra > 100)
                continue; // many more bounces: only that nothing is entered
            EXPECT_NEAR(game.ball().x, c.contactX + c.sx * adx * extra, 1e-9) << c.what;
            EXPECT_NEAR(game.ball().y, c.contactY + c.sy * ady * extra, 1e-9) << c.what;
            EXPECT_EQ(game.ball().dx > 0 ? 1 : -1, c.sx) << c.what;
            EXPECT_EQ(game.ball().dy > 0 ? 1 : -1, c.sy) << c.what;
            EXPECT_EQ(game.stats().hits, c.hitSlot < 0 ? 0 : 1) << c.what;
            for (const PlayBrick& b : game.bricks()) {
                EXPECT_EQ(b.hardness, b.slot == c.hitSlot ? 0 : b.startHardness)
                    << c.what << ": slot " << b.slot;
            }
        }
    }
}

// A ball at the left wall beside the paddle, which closes the gap to exactly
// the ball's width: it is not caught bouncing between the two without
// moving, but falls straight down and is lost.
TEST(Game, ABallSqueezedBetweenTheWallAndThePaddleFallsThrough) {
    GameOptions options;
    options.paddleSpeed = std::numeric_limits<double>::infinity();
    Game game(AlmostEmpty(), options);
    ASSERT_TRUE(game.placeBall(0, 490, 1, 1));
    game.setPaddleTarget(-1000);
    game.step();
    EXPECT_EQ(game.paddleX(), 6) << "the paddle stops at the ball";
    EXPECT_EQ(game.ball().x, 0);
    EXPECT_EQ(game.ball().dx, 0);
    EXPECT_EQ(game.ball().dy, 1);
    ASSERT_TRUE(StepUntil(game, 100, [&] { return game.stats().livesLost == 1; }));
    EXPECT_EQ(game.stats().paddleHits, 0);
}

TEST(Game, PlaceBallRefusesPlacesTheBallCannotBe) {
    BrickTable table{};
    table[0] = BrickAt(100, 100, 130, 110);
    Game game(table);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(game.placeBall(97, 105, 0, -1));  // overlaps the brick
    EXPECT_FALSE(game.placeBall(150, 488, 0, -1)); // overlaps the paddle
    EXPECT_FALSE(game.placeBall(-0.5, 200, 0, -1));
    EXPECT_FALSE(game.placeBall(354.5, 200, 0, -1));
    EXPECT_FALSE(game.placeBall(100, 520, 0, -1));
    EXPECT_FALSE(game.placeBall(100, 200, 0, 0));
    EXPECT_FALSE(game.placeBall(nan, 200, 0, -1));
    EXPECT_FALSE(game.placeBall(100, 200, nan, -1));
    EXPECT_TRUE(game.ball().waiting);
    EXPECT_TRUE(game.placeBall(94, 110, 3, -4)); // touching the brick's corner
    EXPECT_FALSE(game.ball().waiting);
    EXPECT_EQ(game.ball().dx, 0.6);
    EXPECT_EQ(game.ball().dy, -0.8);
    // Parts too large to square still give the direction.
    EXPECT_TRUE(game.placeBall(200, 200, 1e308, -1e308));
    EXPECT_DOUBLE_EQ(game.ball().dx, std::sqrt(0.5));
    EXPECT_DOUBLE_EQ(game.ball().dy, -std::sqrt(0.5));
}

// Not a number and infinities are refused at every entry: the constructor
// throws, the setters say no and change nothing.
TEST(Game, RefusesNotANumberAndInfinities) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double bad : {nan, inf, -inf}) {
        GameOptions options;
        options.speedFactor = bad;
        EXPECT_THROW(Game(FullStage(1), options), std::invalid_argument) << bad;
        options = {};
        options.settings.ballSpeed = bad;
        EXPECT_THROW(Game(FullStage(1), options), std::invalid_argument) << bad;
        options = {};
        options.settings.speedUp = bad;
        EXPECT_THROW(Game(FullStage(1), options), std::invalid_argument) << bad;
        options = {};
        options.settings.speedCap = bad;
        EXPECT_THROW(Game(FullStage(1), options), std::invalid_argument) << bad;
        options = {};
        options.settings.paddleWidth = bad;
        EXPECT_THROW(Game(FullStage(1), options), std::invalid_argument) << bad;
    }
    GameOptions options;
    options.paddleSpeed = nan;
    EXPECT_THROW(Game(FullStage(1), options), std::invalid_argument);
    options.paddleSpeed = -inf;
    EXPECT_THROW(Game(FullStage(1), options), std::invalid_argument);
    options.paddleSpeed = inf; // no limit: the paddle is where it is sent
    Game game(FullStage(1), options);

    EXPECT_FALSE(game.setSpeedFactor(nan));
    EXPECT_FALSE(game.setSpeedFactor(inf));
    EXPECT_EQ(game.speedFactor(), 1);
    EXPECT_TRUE(game.setSpeedFactor(-5)); // finite: clamped
    EXPECT_GT(game.speedFactor(), 0);
    EXPECT_TRUE(game.setSpeedFactor(1e9));
    EXPECT_EQ(game.speedFactor(), 10000);
    game.setSpeedFactor(1);

    for (const double bad : {nan, inf, -inf})
        EXPECT_FALSE(game.setPaddleTarget(bad));
    game.step();
    EXPECT_EQ(game.paddleX(), 150) << "the paddle stays in the middle";
    EXPECT_TRUE(game.setPaddleTarget(1e300)); // far but finite: to the right wall
    game.step();
    EXPECT_EQ(game.paddleX(), Game::FieldWidth - Game::PaddleWidth);

    for (const double bad : {nan, inf, -inf})
        EXPECT_FALSE(game.launch(bad));
    EXPECT_TRUE(game.ball().waiting);
    EXPECT_FALSE(game.placeBall(100, inf, 0, -1));
    EXPECT_FALSE(game.placeBall(100, 200, inf, -1));
    EXPECT_TRUE(game.launch(1e300)); // finite: clamped to 70 degrees
    EXPECT_NEAR(game.ball().dx, std::sin(70 * Pi / 180), 1e-15);
    EXPECT_FALSE(game.launch(30)) << "already moving";
    for (int i = 0; i < 240; ++i)
        game.step();
    EXPECT_EQ(WhatOverlaps(game), "");
}

TEST(GameClock, ShowsMinutesAndFromAnHourOnHours) {
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "0:00.0"},           {187.59, "3:07.5"},
        {59.99, "0:59.9"},       {-3, "0:00.0"},
        {3599.95, "59:59.9"},    {3600, "1:00:00.0"},
        {4502.16, "1:15:02.1"},  {7200, "2:00:00.0"},
        {360000, "100:00:00.0"}, {1e15, "277777777777:46:40.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameClock(c.seconds), c.text) << c.seconds;
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), 1.1e15, 1e300})
        EXPECT_THROW(GameClock(bad), std::invalid_argument) << bad;
}

// Whole seconds as the difficulty window shows them, and with the decimals
// that a report gives.
TEST(ClockText, WholeSecondsAndTheFractionAsGiven) {
    struct Case {
        long long seconds;
        const char* fraction;
        const char* text;
    };
    const Case cases[] = {
        {0, "", "0:00"},         {59, "", "0:59"},         {3599, "", "59:59"},
        {3600, "", "1:00:00"},   {7200, "", "2:00:00"},    {36005, "", "10:00:05"},
        {600, "25", "10:00.25"}, {3600, "5", "1:00:00.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClockText(c.seconds, c.fraction), c.text) << c.seconds;
}

TEST(GameSettings, PresetsAndRanges) {
    EXPECT_EQ(GameSettings{}, PresetSettings(GamePreset::Normal)) << "today's game is normal";
    EXPECT_EQ(PresetSettings(GamePreset::Easy), (GameSettings{240, 0, 1, 80, 5}));
    EXPECT_EQ(PresetSettings(GamePreset::Normal), (GameSettings{300, 0, 1, 60, 3}));
    EXPECT_EQ(PresetSettings(GamePreset::Hard), (GameSettings{360, 0.02, 1.5, 48, 3}));
    for (const GamePreset p : {GamePreset::Easy, GamePreset::Normal, GamePreset::Hard}) {
        EXPECT_EQ(PresetFromName(PresetName(p)), p);
        EXPECT_EQ(SettingsProblem(PresetSettings(p)), "");
    }
    EXPECT_EQ(PresetFromName("Hard"), std::nullopt);
    EXPECT_EQ(PresetFromName(""), std::nullopt);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        GameSettings settings;
        const char* problem;
    };
    const Case cases[] = {
        {{30, 0, 1, 6}, ""},
        {{3000, 1, 10, 360}, ""},
        {{29.9, 0, 1, 60}, "the ball speed must be from 30 to 3000 px/s"},
        {{nan, 0, 1, 60}, "the ball speed must be from 30 to 3000 px/s"},
        {{300, -0.01, 1, 60}, "the speed-up per paddle contact must be from 0 to 1"},
        {{300, 0, 0.5, 60}, "the speed cap must be from 1 to 10 times the ball speed"},
        {{300, 0, 1, 5}, "the paddle width must be from 6 to 360 px"},
        {{300, 0, 1, 361}, "the paddle width must be from 6 to 360 px"},
        {{300, 0, 1, 60, 1}, ""},
        {{300, 0, 1, 60, 9}, ""},
        {{300, 0, 1, 60, UnlimitedBalls}, ""},
        {{300, 0, 1, 60, 10}, "the balls per game must be from 1 to 9 or unlimited"},
        {{300, 0, 1, 60, -1}, "the balls per game must be from 1 to 9 or unlimited"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsProblem(c.settings), c.problem);
}
