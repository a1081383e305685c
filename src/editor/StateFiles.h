// The editor's state folder and the private files in it: recovery copies and
// backups are the person's own work, readable by them alone.
#pragma once

#include <QByteArray>
#include <QString>

namespace dovrane {

// $XDG_STATE_HOME/dovrane, or ~/.local/state/dovrane when it is unset or
// not an absolute path.
QString StateFolder();

// Makes the folder (and its parents) and leaves it open to its owner only.
bool MakePrivateFolder(const QString& folder);

// Replaces the file at name with bytes, whole or not at all, readable and
// writable by its owner only.
bool WritePrivateFile(const QString& name, const QByteArray& bytes);

} // namespace dovrane
