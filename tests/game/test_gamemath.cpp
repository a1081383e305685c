#include "GameMath.h"
#include "Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace dovrane;

namespace {

// Units in the last place between a and b (b the reference).
double Ulps(double a, double b) {
    if (a == b)
        return 0;
    return std::abs(a - b) / std::abs(std::nextafter(b, 2 * b) - b);
}

} // namespace

// The game's own functions agree with the C library to a few units in the
// last place (and within 1e-16 near zeros), over the ranges the game uses
// and beyond.
TEST(GameMath, AgreesWithTheCLibrary) {
    SplitMix64 random(1);
    double worstSin = 0, worstCos = 0, worstAtan = 0, worstHypot = 0, worstLog2 = 0;
    for (int i = 0; i < 200000; ++i) {
        const double range = i % 4 == 0 ? 1000 : GamePi;
        const double x = random.uniform(-range, range);
        // Near a zero of the function the relative error means little: the
        // argument itself carries 1e-16 of it.
        EXPECT_NEAR(GameSin(x), std::sin(x), 4e-16 * std::max(1.0, std::abs(x))) << x;
        EXPECT_NEAR(GameCos(x), std::cos(x), 4e-16 * std::max(1.0, std::abs(x))) << x;
        if (std::abs(std::sin(x)) > 0.1)
            worstSin = std::max(worstSin, Ulps(GameSin(x), std::sin(x)));
        if (std::abs(std::cos(x)) > 0.1)
            worstCos = std::max(worstCos, Ulps(GameCos(x), std::cos(x)));

        const double t = i % 3 == 0 ? random.uniform(-2, 2)
                                    : std::ldexp(random.uniform(-1, 1),
                                                 static_cast<int>(random.next() % 120) - 60);
        worstAtan = std::max(worstAtan, Ulps(GameAtan(t), std::atan(t)));

        const double a =
            std::ldexp(random.uniform(-1, 1), static_cast<int>(random.next() % 2000) - 1000);
        const double b =
            std::ldexp(random.uniform(-1, 1), static_cast<int>(random.next() % 2000) - 1000);
        worstHypot = std::max(worstHypot, Ulps(GameHypot(a, b), std::hypot(a, b)));

        const double l =
            std::ldexp(random.uniform(0, 1), static_cast<int>(random.next() % 200) - 100);
        // Near 1 the logarithm is near 0: compare absolutely there.
        if (std::abs(std::log2(l)) > 0.5)
            worstLog2 = std::max(worstLog2, Ulps(GameLog2(l), std::log2(l)));
        else
            EXPECT_NEAR(GameLog2(l), std::log2(l), 4e-16) << l;
    }
    EXPECT_LE(worstSin, 4);
    EXPECT_LE(worstCos, 4);
    EXPECT_LE(worstAtan, 4);
    EXPECT_LE(worstHypot, 2);
    EXPECT_LE(worstLog2, 4);
}

TEST(GameMath, HoldsItsExactValuesAndEdges) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(GameSin(0), 0);
    EXPECT_EQ(GameCos(0), 1);
    EXPECT_EQ(GameSinDegrees(90), 1);
    EXPECT_EQ(GameCosDegrees(-180), -1);
    EXPECT_EQ(GameSinDegrees(-70), -GameSinDegrees(70));
    EXPECT_EQ(GameAtan(0), 0);
    EXPECT_EQ(GameAtan(inf), GamePi / 2);
    EXPECT_EQ(GameAtan(-inf), -GamePi / 2);
    EXPECT_DOUBLE_EQ(GameAtanDegrees(1), 45);
    EXPECT_EQ(GameAtan(-3.5), -GameAtan(3.5));
    EXPECT_TRUE(std::isnan(GameAtan(nan)));
    EXPECT_TRUE(std::isnan(GameSin(nan)));
    EXPECT_TRUE(std::isnan(GameCos(inf)));
    EXPECT_EQ(GameHypot(3, -4), 5);
    EXPECT_EQ(GameHypot(0, 0), 0);
    EXPECT_EQ(GameHypot(1e300, 1e300), std::hypot(1e300, 1e300));
    EXPECT_EQ(GameHypot(-inf, 1), inf);
    EXPECT_TRUE(std::isnan(GameHypot(nan, 1)));
    EXPECT_EQ(GameLog2(1), 0);
    EXPECT_EQ(GameLog2(1024), 10);
    EXPECT_EQ(GameLog2(0.125), -3);
    EXPECT_EQ(GameLog2(0), -inf);
    EXPECT_EQ(GameLog2(-1), -inf);
    EXPECT_EQ(GameLog2(inf), inf);
    EXPECT_TRUE(std::isnan(GameLog2(nan)));
}
