// A recovery copy as the next editor reads it from the state folder, in the
// one-file form and as the description that older editors kept beside their
// copies: any bytes are refused or read into a path without a NUL, a time,
// a line, a file's identity and a stage; a copy read is written back and
// read again unchanged, and a copy whose stage text was changed after it
// was written is refused.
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

void CheckPath(const RecoveredStage& stage) {
    Check(stage.path.isEmpty() || stage.path.startsWith(QLatin1Char('/')));
    Check(!stage.path.contains(QChar(0)));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    RecoveredStage info;
    if (ParseRecoveryInfo(bytes, info))
        CheckPath(info);

    RecoveredStage stage;
    if (!ParseRecoveryCopy(bytes, stage))
        return 0;
    CheckPath(stage);
    const QByteArray written = FormatRecoveryCopy(stage);
    RecoveredStage again;
    Check(ParseRecoveryCopy(written, again));
    Check(again.path == stage.path && again.savedAt == stage.savedAt &&
          again.lostLine == stage.lostLine && again.file == stage.file &&
          again.table == stage.table);
    // One byte of the stage's text changed: the description no longer
    // belongs to it.
    QByteArray changed = written;
    changed[changed.size() - 3] = changed[changed.size() - 3] == '0' ? '1' : '0';
    RecoveredStage mismatched;
    Check(!ParseRecoveryCopy(changed, mismatched));
    return 0;
}
