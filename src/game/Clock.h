// Times as a clock shows them, for every window and report that shows one.
#pragma once

#include <string>
#include <string_view>

namespace dovrane {

// A whole number of seconds (0 or more) as minutes and seconds, "m:ss", and
// from one hour on with hours first, "h:mm:ss"; then, when `fraction` is not
// empty, a point and the fraction as given: ClockText(187) gives "3:07",
// ClockText(4502, "1") "1:15:02.1".
std::string ClockText(long long wholeSeconds, std::string_view fraction = {});

// Game time as minutes, seconds and tenths, the rest cut off as a clock
// shows it: 187.59 gives "3:07.5"; from one hour on with hours first,
// 4502.16 gives "1:15:02.1". Negative times show as "0:00.0". Throws
// std::invalid_argument for not a number, infinities and times beyond
// 1e15 s.
std::string GameClock(double seconds);

} // namespace dovrane
