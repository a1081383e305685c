// The game's random numbers: SplitMix64, whose sequence is fixed by its seed
// on every platform and standard library (the <random> distributions are
// not), so that a seed always gives the same game.
#pragma once

#include <cstdint>

namespace dovrane {

class SplitMix64 {
  public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }

    // Uniform in [lo, hi), from the top 53 bits of the next number. lo and
    // hi are the caller's finite constants; not a number gives not a number.
    double uniform(double lo, double hi) {
        const double unit = static_cast<double>(next() >> 11) * 0x1.0p-53;
        return lo + (hi - lo) * unit;
    }

  private:
    std::uint64_t state_;
};

} // namespace dovrane
