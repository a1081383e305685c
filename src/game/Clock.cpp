#include "Clock.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace dovrane {

namespace {
// The most GameClock shows: tenths of a second still fit 64 bits exactly.
constexpr double MaxClockSeconds = 1e15;

// ":" and two digits, with a leading zero.
void AppendTwoDigits(std::string& text, long long n) {
    text += n < 10 ? ":0" : ":";
    text += std::to_string(n);
}
} // namespace

std::string ClockText(long long wholeSeconds, std::string_view fraction) {
    const long long minutes = wholeSeconds / 60;
    std::string text = std::to_string(minutes < 60 ? minutes : minutes / 60);
    if (minutes >= 60)
        AppendTwoDigits(text, minutes % 60);
    AppendTwoDigits(text, wholeSeconds % 60);
    if (!fraction.empty()) {
        text += '.';
        text += fraction;
    }
    return text;
}

std::string GameClock(double seconds) {
    if (!std::isfinite(seconds) || seconds > MaxClockSeconds)
        throw std::invalid_argument("GameClock: not a time it can show");
    const auto tenths = static_cast<long long>(std::max(seconds, 0.0) * 10);
    return ClockText(tenths / 10, std::to_string(tenths % 10));
}

} // namespace dovrane
