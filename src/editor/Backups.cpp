#include "Backups.h"

#include "StateFiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dovrane {

namespace {

// Larger than any stage: a file this size is kept as it is, not copied on
// every Save.
constexpr qint64 MaxBackupSize = 16 * 1024 * 1024;

} // namespace

QString BackupFolder(const QString& path) {
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha256).toHex();
    return StateFolder() + QStringLiteral("/backups/") + QString::fromLatin1(hash.left(32));
}

void KeepBackup(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > MaxBackupSize)
        return;
    QFile old(path);
    if (!old.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = old.readAll();
    const QString folder = BackupFolder(path);
    if (!MakePrivateFolder(StateFolder()) ||
        !MakePrivateFolder(StateFolder() + QStringLiteral("/backups")) ||
        !MakePrivateFolder(folder))
        return;
    WritePrivateFile(folder + QStringLiteral("/path"), QFile::encodeName(path) + '\n');
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString name = folder + QLatin1Char('/') + stamp + QStringLiteral(".DAT");
    for (int n = 2; QFileInfo::exists(name); ++n) // two Saves within a millisecond
        name = folder + QLatin1Char('/') + stamp + QLatin1Char('-') + QString::number(n) +
               QStringLiteral(".DAT");
    if (!WritePrivateFile(name, bytes))
        return;
    QStringList versions =
        QDir(folder).entryList({QStringLiteral("*.DAT")}, QDir::Files, QDir::Name | QDir::Reversed);
    while (versions.size() > BackupsKept)
        QFile::remove(folder + QLatin1Char('/') + versions.takeLast());
}

} // namespace dovrane
