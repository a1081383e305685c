// The few functions beyond + - * / and the square root that the game needs,
// computed by the game itself. The C library's sin, cos, atan and hypot may
// give another last bit on another processor or library version (glibc picks
// an FMA or a plain version by the processor at run time), and one bit is
// enough for a ball to miss a corner it met before. These use only the basic
// operations and std::sqrt, which IEEE 754 defines to the last bit, in a
// fixed order: the same arguments give the same bits on every x86-64
// processor and build (the library is built without FMA contraction).
//
// Accuracy: within a few units in the last place of the true value over the
// ranges given; tests compare them with the C library.
#pragma once

namespace dovrane {

inline constexpr double GamePi = 3.14159265358979323846;

// Sine and cosine of an angle in radians, |x| <= 1e6 (beyond, the argument
// reduction loses precision; the game uses angles within +-pi/2).
double GameSin(double x);
double GameCos(double x);

// Sine and cosine of an angle in degrees.
double GameSinDegrees(double degrees);
double GameCosDegrees(double degrees);

// The arc tangent in radians, in [-pi/2, pi/2], for any x (infinities give
// +-pi/2, not a number gives not a number).
double GameAtan(double x);
// The same in degrees, in [-90, 90].
double GameAtanDegrees(double x);

// The length sqrt(x * x + y * y) without overflow or underflow on the way.
// Not a number if either is; infinity if either is infinite and neither is
// not a number.
double GameHypot(double x, double y);

// The binary logarithm of x > 0, from its binary exponent and a series
// (exact for powers of two); 0 and less give minus infinity, infinity
// gives infinity, not a number gives not a number.
double GameLog2(double x);

} // namespace dovrane
