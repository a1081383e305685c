// Names for the game's choices (the presets) as the command line and the
// settings spell them, and back.
#pragma once

#include <initializer_list>
#include <optional>
#include <string_view>

namespace dovrane {

// The one of `values` that nameOf calls `name`, or nothing.
template <typename Enum, typename NameOf>
std::optional<Enum> FromName(std::string_view name, std::initializer_list<Enum> values,
                             NameOf nameOf) {
    for (const Enum value : values)
        if (name == nameOf(value))
            return value;
    return std::nullopt;
}

} // namespace dovrane
