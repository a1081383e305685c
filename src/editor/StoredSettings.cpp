/*
 * Reads a setting back only when its stored type and value fit what the caller asks. A number may
 * be text that parses as a whole number, or an int or long long already held. Text must be a
 * string. Anything else gives nullopt.
 */
#include "StoredSettings.h"

#include <QVariant>

namespace dovrane {

std::optional<int> StoredInt(const QSettings& settings, const QString& name, int low, int high) {
    const QVariant value = settings.value(name);
    bool ok = false;
    qlonglong n = 0;
    switch (value.typeId()) {
    case QMetaType::QString:
        n = value.toString().toLongLong(&ok);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
        n = value.toLongLong(&ok);
        break;
    default:
        break;
    }
    // A missing, bool or double value leaves ok false. Text such as "70" read with the range 1 to
    // 4 fails the high bound.
    if (!ok || n < low || n > high)
        return std::nullopt;
    return static_cast<int>(n);
}

std::optional<QString> StoredText(const QSettings& settings, const QString& name, int maxLength) {
    const QVariant value = settings.value(name);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    QString text = value.toString();
    if (text.size() > maxLength || text.contains(QChar(0)))
        return std::nullopt;
    return text;
}

} // namespace dovrane
