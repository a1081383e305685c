// A player file, as dovrane-stage simulate --player-file reads it: any bytes
// are refused with one line saying why, or give a player the registry takes.
#include "PlayerFile.h"

#include <cstddef>
#include <cstdint>

using namespace dovrane;

namespace {
void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<PlayerRecord> player = ReadPlayerFile(bytes, &error);
    if (!player) {
        Check(!error.isEmpty() && !error.contains(u'\n'));
        return 0;
    }
    Check(PlayerRecordProblem(*player).empty());
    Check(IsPlayerName(QString::fromStdString(player->key)));
    return 0;
}
