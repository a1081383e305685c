// Numbers as the game's files write them (recordings, the cache of figures):
// the shortest text that reads back as the same number, whatever the locale.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

namespace dovrane::NumberText {

// -0 is written as 0.
inline void Put(std::string& out, double v) {
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, v + 0.0);
    out.append(text, error == std::errc() ? end : text);
}

inline void Put(std::string& out, std::int64_t v) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, v);
    out.append(text, error == std::errc() ? end : text);
}

} // namespace dovrane::NumberText
