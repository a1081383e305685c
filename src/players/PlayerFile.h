// The player file: a player fitted to recorded play (Fit.h) as JSON, which
// dovrane-stage fit writes and simulate --player-file reads, as the editor
// would:
//
//   {
//     "format": "dovrane-player 1",
//     "name": "anna",
//     "parameters": {"reactionSeconds": 0.31, "reactionJitterSeconds": 0.12,
//                    "lookSeconds": 0.18, "predictionErrorPx": 3.2,
//                    "predictionErrorPerPx": 0.21, "aimErrorPx": 6.5,
//                    "maxAimOffset": 0.5, "paddleSpeed": 940,
//                    "moveSeconds": 0.06, "moveSecondsPerBit": 0.11},
//     "intervals": {"reactionSeconds": [0.29, 0.33], ..., "maxAimOffset": null},
//     "keptFromCasual": ["maxAimOffset"],
//     "games": 14,
//     "minutes": 10.4
//   }
//
// `parameters` holds the registry's fields of a person (PlayerParameters),
// paddleSpeed a number of px/s or "unlimited", moveSeconds and
// moveSecondsPerBit the hand's movement time (files from before it leave
// them out: 0, a target that jumps); `intervals` each one's 90 %
// bounds, null where the recordings were too few for it, and those are
// listed in `keptFromCasual`: they hold 初心者's value. `name` is the player's
// key where the command line names it. Other fields are passed over, so
// that a later version may add some.
#pragma once

#include "Fit.h"
#include "PlayerRegistry.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace dovrane {

// What a player file starts with, for telling one apart from other files.
inline constexpr char PlayerFileStart[] = "{\n    \"format\": \"dovrane-player 1\"";

// The largest player file read.
inline constexpr qsizetype MaxPlayerFileBytes = 1024 * 1024;

// Whether the name can name a player (PlayerRecord::key).
bool IsPlayerName(const QString& name);

// A name for a player from a file's name: its base name in lower case,
// what a key cannot hold turned into '-', "player" when nothing is left.
QString PlayerNameFrom(const QString& fileName);

// The player file of a fit.
QByteArray PlayerFileJson(const PlayerFit& fit, const QString& name);

// The player a player file holds, as a record of the registry (its key and
// caption the name), or why it holds none as one line ("line 3: ..." for
// JSON that does not parse). Whatever the bytes, never more than that.
std::optional<PlayerRecord> ReadPlayerFile(const QByteArray& bytes, QString* error);

} // namespace dovrane
