#include "PlayerNames.h"

#include <QCoreApplication>

namespace dovrane {

namespace {
// The registry's names, for the translation's list of texts.
[[maybe_unused]] constexpr const char* RegistryNames[] = {
    QT_TRANSLATE_NOOP("dovrane::Players", "上級者"),
    QT_TRANSLATE_NOOP("dovrane::Players", "初心者"),
    QT_TRANSLATE_NOOP("dovrane::Players", "ランダム"),
};
} // namespace

const char* const FittedPlayerName = QT_TRANSLATE_NOOP("dovrane::Players", "記録から推定");

QString PlayerName(const std::string& caption) {
    return QCoreApplication::translate("dovrane::Players", caption.c_str());
}

} // namespace dovrane
