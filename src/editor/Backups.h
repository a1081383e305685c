// Before a Save replaces an existing file with other bytes, the version being
// replaced is kept in the state folder's backups/, in a folder per file
// (named by a hash of its full path, which is written inside as "path").
// Each version is named "save-NNNNNNNN-yyyyMMddTHHmmss.zzzZ.DAT": a number
// one above the folder's highest, then the time in UTC, so that the names
// sort in the order the versions were kept whatever the clock does; the
// last BackupsKept of each file stay. A backup that cannot be made does not
// stop the Save.
#pragma once

#include <QDateTime>
#include <QString>

#include <string_view>

namespace dovrane {

inline constexpr int BackupsKept = 10;
// Larger than any stage: a file this size is not copied on every Save.
inline constexpr qint64 MaxBackupSize = 16 * 1024 * 1024;

struct BackupResult {
    enum class Status {
        Made,      // the file's bytes are kept
        Unchanged, // the file already holds the bytes being saved: nothing to keep
        NoFile,    // there is no file to keep (or it is not a regular file)
        TooLarge,  // the file is over MaxBackupSize and is not kept
        Failed,    // it could not be kept; reason says why
    };
    Status status = Status::NoFile;
    QString reason;
};

// Keeps the file at path before it is replaced with newBytes; now (UTC)
// names the backup.
BackupResult KeepBackup(const QString& path, std::string_view newBytes,
                        const QDateTime& now = QDateTime::currentDateTimeUtc());
// The folder that holds the backups of the file at path.
QString BackupFolder(const QString& path);

} // namespace dovrane
