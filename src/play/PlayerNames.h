// The players' names as the windows show them. The registry of players
// (src/game) names them in Japanese; a window shows that name in the
// interface's language. A name the program does not know (a player file's
// own) is shown as it is.
#pragma once

#include <QString>

#include <string>

namespace dovrane {

QString PlayerName(const std::string& caption);

// The name that players fitted to the person's recordings carry.
extern const char* const FittedPlayerName;

} // namespace dovrane
