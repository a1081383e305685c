// The editor's state folder and the private files in it: recovery copies and
// backups are the person's own work, readable by them alone, and only read
// back from a folder that no one else can write in.
#pragma once

#include <QByteArray>
#include <QString>

namespace dovrane {

// $XDG_STATE_HOME/dovrane, or ~/.local/state/dovrane when it is unset or
// not an absolute path.
QString StateFolder();

// Empty when the folder is one that the user's work may be kept in and read
// back from: a folder (a link to one counts as it), owned by the user, in
// which no one else may write. Else why not, for a message.
QString FolderProblem(const QString& folder);

// Makes the folder (and its parents) and, when it is the user's own, leaves
// it open to its owner only; a symbolic link is followed but its target's
// mode is never changed. True when the folder is then fit (FolderProblem);
// else *problem (if given) says why.
bool MakePrivateFolder(const QString& folder, QString* problem = nullptr);

// Replaces the file at name with bytes, whole or not at all, readable and
// writable by its owner only. On failure *reason (if given) says why.
bool WritePrivateFile(const QString& name, const QByteArray& bytes, QString* reason = nullptr);

} // namespace dovrane
