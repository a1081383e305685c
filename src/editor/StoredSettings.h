// Values read back from the settings file, which anyone can edit: each
// reader takes only a value of the kind and range it expects, and anything
// else counts as not set.
#pragma once

#include <QSettings>
#include <QString>

#include <optional>

namespace dovrane {

// A whole number in the settings, within [low, high]: text in the file, or
// the number this run wrote (QSettings keeps it as it was set).
std::optional<int> StoredInt(const QSettings& settings, const QString& name, int low, int high);

// A text in the settings of at most maxLength characters, with no NUL.
std::optional<QString> StoredText(const QSettings& settings, const QString& name, int maxLength);

} // namespace dovrane
