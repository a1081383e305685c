// The description beside a recovery copy, as the next editor reads it from
// the state folder: any bytes are refused or read into a path, a time and a
// line, and what is read is written back and read again unchanged.
#include "Recovery.h"

#include <QByteArray>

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
    RecoveredStage stage;
    if (!ParseRecoveryInfo(bytes, stage))
        return 0;
    Check(stage.path.isEmpty() || stage.path.startsWith(QLatin1Char('/')));
    RecoveredStage again;
    Check(ParseRecoveryInfo(FormatRecoveryInfo(stage), again));
    Check(again.path == stage.path && again.savedAt == stage.savedAt &&
          again.lostLine == stage.lostLine);
    return 0;
}
