#include "GameMath.h"

#include <cmath>
#include <limits>
#include <utility>

namespace dovrane {

namespace {

// pi/2 in two parts for the argument reduction: the first has 33 bits, so
// that n * Pio2High is exact for every n the range allows.
constexpr double Pio2High = 1.57079632673412561417e+00;
constexpr double Pio2Low = 6.07710050650619224932e-11;
constexpr double TwoOverPi = 6.36619772367581382433e-01;
constexpr double DegreesToRadians = GamePi / 180;
constexpr double RadiansToDegrees = 180 / GamePi;

// Taylor series on |r| <= pi/4 (and a little more): the first term left out
// is below 1e-19 of the result. Coefficients are quotients of exact
// integers, rounded once by the compiler, the same everywhere.
double SinKernel(double r) {
    const double z = r * r;
    const double p =
        -1.0 / 6 +
        z * (1.0 / 120 + z * (-1.0 / 5040 +
                              z * (1.0 / 362880 + z * (-1.0 / 39916800 +
                                                       z * (1.0 / 6227020800 +
                                                            z * (-1.0 / 1307674368000 +
                                                                 z * (1.0 / 355687428096000)))))));
    return r + r * z * p;
}

double CosKernel(double r) {
    const double z = r * r;
    const double p =
        1.0 / 24 +
        z * (-1.0 / 720 +
             z * (1.0 / 40320 +
                  z * (-1.0 / 3628800 +
                       z * (1.0 / 479001600 +
                            z * (-1.0 / 87178291200 +
                                 z * (1.0 / 20922789888000 + z * (-1.0 / 6402373705728000)))))));
    return 1 - z * 0.5 + z * z * p;
}

// x = n * pi/2 + r with |r| <= pi/4 (a hair more after rounding); returns r
// and n mod 4.
double Reduce(double x, int& quadrant) {
    const double n = std::floor(x * TwoOverPi + 0.5);
    const double r = (x - n * Pio2High) - n * Pio2Low;
    const auto k = static_cast<long long>(n);
    quadrant = static_cast<int>(((k % 4) + 4) % 4);
    return r;
}

// sin(x + shift * pi/2): the quadrant of the reduced argument, moved on by
// shift, picks the kernel and the sign.
double ShiftedSine(double x, int shift) {
    if (!std::isfinite(x))
        return std::numeric_limits<double>::quiet_NaN();
    int q = 0;
    const double r = Reduce(x, q);
    switch ((q + shift) % 4) {
    case 0:
        return SinKernel(r);
    case 1:
        return CosKernel(r);
    case 2:
        return -SinKernel(r);
    default:
        return -CosKernel(r);
    }
}

} // namespace

double GameSin(double x) {
    return ShiftedSine(x, 0);
}

double GameCos(double x) {
    return ShiftedSine(x, 1);
}

double GameSinDegrees(double degrees) {
    return GameSin(degrees * DegreesToRadians);
}

double GameCosDegrees(double degrees) {
    return GameCos(degrees * DegreesToRadians);
}

double GameAtan(double x) {
    if (std::isnan(x))
        return x;
    const bool negative = x < 0;
    double a = std::abs(x);
    const bool inverted = a > 1;
    if (inverted)
        a = 1 / a; // atan(a) = pi/2 - atan(1/a); infinity gives 0
    // Two halvings of the angle, tan(t/2) = tan(t) / (1 + sqrt(1 + tan(t)^2)),
    // bring it within pi/16, where the series converges fast.
    a = a / (1 + std::sqrt(1 + a * a));
    a = a / (1 + std::sqrt(1 + a * a));
    const double z = a * a;
    const double p =
        -1.0 / 3 +
        z * (1.0 / 5 +
             z * (-1.0 / 7 +
                  z * (1.0 / 9 +
                       z * (-1.0 / 11 +
                            z * (1.0 / 13 +
                                 z * (-1.0 / 15 +
                                      z * (1.0 / 17 + z * (-1.0 / 19 +
                                                           z * (1.0 / 21 + z * (-1.0 / 23))))))))));
    double r = 4 * (a + a * z * p);
    if (inverted)
        r = GamePi / 2 - r;
    return negative ? -r : r;
}

double GameAtanDegrees(double x) {
    return GameAtan(x) * RadiansToDegrees;
}

double GameHypot(double x, double y) {
    if (std::isnan(x) || std::isnan(y))
        return std::numeric_limits<double>::quiet_NaN();
    double a = std::abs(x), b = std::abs(y);
    if (std::isinf(a) || std::isinf(b))
        return std::numeric_limits<double>::infinity();
    if (a < b)
        std::swap(a, b);
    if (a == 0)
        return 0;
    const double r = b / a;
    return a * std::sqrt(1 + r * r);
}

double GameLog2(double x) {
    if (std::isnan(x) || x == std::numeric_limits<double>::infinity())
        return x;
    if (x <= 0)
        return -std::numeric_limits<double>::infinity();
    int exponent = 0;
    double m = std::frexp(x, &exponent); // x = m 2^exponent, m in [0.5, 1)
    if (m == 0.5)
        return exponent - 1;
    // m in [sqrt(1/2), sqrt(2)): near 1, no cancellation against the exponent.
    if (m < 0.70710678118654752440) {
        m *= 2;
        --exponent;
    }
    // ln m = 2 artanh z, z = (m - 1) / (m + 1), |z| < 0.172.
    const double z = (m - 1) / (m + 1);
    const double z2 = z * z;
    double term = z, sum = 0;
    for (int k = 1; k < 40; k += 2) {
        sum += term / k;
        term *= z2;
    }
    constexpr double Log2OfE = 1.44269504088896340735992468100;
    return exponent + 2 * sum * Log2OfE;
}

} // namespace dovrane
