#include "RecentStages.h"

#include "StoredSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <optional>

namespace dovrane {

namespace {
const QString Group = QStringLiteral("recent");
const QString PathKey = QStringLiteral("path");
} // namespace

QStringList RecentStages::Files() {
    QSettings settings;
    QStringList files;
    // Only the first Most entries are looked at, whatever size the file claims.
    const int size = std::min(settings.beginReadArray(Group), Most);
    for (int i = 0; i < size; ++i) {
        settings.setArrayIndex(i);
        const std::optional<QString> path = StoredText(settings, PathKey, LongestPath);
        if (!path || !QDir::isAbsolutePath(*path) || files.contains(*path))
            continue;
        // A folder's name, not a file's ("/", "/a/", "/a/."): no stage was
        // ever kept under it, and the menu would show no name for it.
        const QString name = QFileInfo(*path).fileName();
        if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
            continue;
        files << *path;
    }
    settings.endArray();
    return files;
}

void RecentStages::Add(const QString& path) {
    QStringList files = Files();
    files.removeAll(path);
    files.prepend(path);
    Store(files);
}

void RecentStages::Remove(const QString& path) {
    QStringList files = Files();
    if (files.removeAll(path) != 0)
        Store(files);
}

void RecentStages::Clear() {
    Store({});
}

void RecentStages::Store(const QStringList& files) {
    QSettings settings;
    settings.remove(Group);
    const qsizetype size = std::min<qsizetype>(files.size(), Most);
    if (size == 0)
        return;
    settings.beginWriteArray(Group, static_cast<int>(size));
    for (qsizetype i = 0; i < size; ++i) {
        settings.setArrayIndex(static_cast<int>(i));
        settings.setValue(PathKey, files[i]);
    }
    settings.endArray();
}

} // namespace dovrane
