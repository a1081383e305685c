// Before a Save replaces an existing file, the version being replaced is
// kept in the state folder's backups/, in a folder per file (named by a hash
// of its full path, which is written inside as "path"), each version named
// by the date and time to the millisecond; the last BackupsKept of each file
// stay. A backup that cannot be made does not stop the Save.
#pragma once

#include <QString>

namespace dovrane {

inline constexpr int BackupsKept = 10;
void KeepBackup(const QString& path);
// The folder that holds the backups of the file at path.
QString BackupFolder(const QString& path);

} // namespace dovrane
