/*
 * Keeps the version of a file that a Save is about to replace. KeepBackup skips a file that is
 * absent, over MaxBackupSize or already equal to the new bytes. Otherwise it creates the state
 * folders, records the path, writes a copy numbered one above the highest it finds, and deletes
 * the oldest copies beyond BackupsKept. NumberOf supplies both that number and the order of
 * deletion.
 */
#include "Backups.h"

#include "StateFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace dovrane {

namespace {

const QString Prefix = QStringLiteral("save-");

// The number in a backup's name; 0 for one named by an older editor (by
// the local time alone), which counts as older than any numbered one.
qint64 NumberOf(const QString& name) {
    // At most 18 digits, so toLongLong cannot overflow a qint64; "save-00000007-…" gives 7.
    static const QRegularExpression numbered(QStringLiteral("^save-(\\d{8,18})-"));
    const QRegularExpressionMatch match = numbered.match(name);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

} // namespace

QString BackupFolder(const QString& path) {
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha256).toHex();
    // 32 hex characters: the first 16 bytes of the digest.
    return StateFolder() + QStringLiteral("/backups/") + QString::fromLatin1(hash.left(32));
}

BackupResult KeepBackup(const QString& path, std::string_view newBytes, const QDateTime& now) {
    using Status = BackupResult::Status;
    const auto failed = [](const QString& reason) { return BackupResult{Status::Failed, reason}; };
    const QFileInfo info(path);
    if (!info.isFile())
        return {Status::NoFile, {}};
    if (info.size() > MaxBackupSize)
        return {Status::TooLarge, {}};
    QFile old(path);
    if (!old.open(QIODevice::ReadOnly))
        return failed(old.errorString());
    // Reads one byte past the cap, so a file that grew since the size check still ends as
    // TooLarge.
    const QByteArray bytes = old.read(MaxBackupSize + 1);
    if (old.error() != QFileDevice::NoError)
        return failed(old.errorString());
    if (bytes.size() > MaxBackupSize)
        return {Status::TooLarge, {}};
    if (std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())) == newBytes)
        return {Status::Unchanged, {}};

    const QString folder = BackupFolder(path);
    QString problem;
    if (!MakePrivateFolder(StateFolder(), &problem) ||
        !MakePrivateFolder(StateFolder() + QStringLiteral("/backups"), &problem) ||
        !MakePrivateFolder(folder, &problem))
        return failed(problem);
    QString reason;
    if (!WritePrivateFile(folder + QStringLiteral("/path"), QFile::encodeName(path) + '\n',
                          &reason))
        return failed(reason);
    const QDir dir(folder);
    QStringList versions = dir.entryList({QStringLiteral("*.DAT")}, QDir::Files, QDir::Name);
    qint64 last = 0;
    for (const QString& name : versions)
        last = std::max(last, NumberOf(name));
    // With 41 the highest, the name starts "save-00000042-". Past eight digits the names no longer
    // sort by text, which is why trimming sorts by number.
    const QString name =
        Prefix + QStringLiteral("%1").arg(last + 1, 8, 10, QLatin1Char('0')) + QLatin1Char('-') +
        now.toUTC().toString(QStringLiteral("yyyyMMddTHHmmss.zzz")) + QStringLiteral("Z.DAT");
    if (!WritePrivateFile(dir.filePath(name), bytes, &reason))
        return failed(reason);
    versions << name;
    // Oldest first: the older editor's names, by their time, then the
    // numbered ones by their number.
    std::stable_sort(versions.begin(), versions.end(),
                     [](const QString& a, const QString& b) { return NumberOf(a) < NumberOf(b); });
    while (versions.size() > BackupsKept)
        QFile::remove(dir.filePath(versions.takeFirst()));
    return {Status::Made, {}};
}

} // namespace dovrane
