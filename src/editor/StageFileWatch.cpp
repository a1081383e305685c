#include "StageFileWatch.h"

#include "NativeName.h"
#include "StageDocument.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStringList>
#include <QTimer>

namespace dovrane {

StageFileWatch::StageFileWatch(StageDocument& document, QObject* parent)
    : QObject(parent), document_(document) {
    setObjectName(QStringLiteral("FileWatch"));
    watcher_ = new QFileSystemWatcher(this);
    quiet_ = new QTimer(this);
    quiet_->setSingleShot(true);
    quiet_->setInterval(QuietDelay);
    // A write comes as a burst of events (a temporary file, a rename, the
    // folder's own change): each one starts the pause again.
    connect(watcher_, &QFileSystemWatcher::fileChanged, quiet_, qOverload<>(&QTimer::start));
    connect(watcher_, &QFileSystemWatcher::directoryChanged, quiet_, qOverload<>(&QTimer::start));
    connect(quiet_, &QTimer::timeout, this, &StageFileWatch::Check);
    // Open, undo over an Open, restore and Save name the file or write it;
    // a Save by rename leaves the watch on the replaced file.
    // An edit changes neither, and costs nothing here.
    connect(&document_, &StageDocument::TableChanged, this, [this] {
        if (document_.CurrentPath() != path_ || document_.Run() != run_)
            Follow();
    });
    connect(&document_, &StageDocument::Saved, this, &StageFileWatch::Follow);
}

void StageFileWatch::Follow() {
    const QString& path = document_.CurrentPath();
    if (path != path_ || document_.Run() != run_) {
        path_ = path;
        run_ = document_.Run();
        told_ = path.isEmpty() ? FileIdentity{} : IdentityOf(NativeName(path));
    }
    // The watch is set anew each time: a file replaced by a rename is
    // another file, which the old watch does not see.
    if (const QStringList watched = watcher_->files() + watcher_->directories(); !watched.isEmpty())
        watcher_->removePaths(watched);
    if (path.isEmpty())
        return;
    // The folder too: it tells of a file that comes back after it was
    // deleted, or that was written where the stage had none yet.
    QStringList paths{QFileInfo(path).absolutePath()};
    if (QFileInfo::exists(path))
        paths << path;
    watcher_->addPaths(paths);
}

void StageFileWatch::Check() {
    Follow();
    if (path_.isEmpty())
        return;
    const FileIdentity now = IdentityOf(NativeName(path_));
    // Gone: the stage stays with its edits. The stage's own version (read or
    // written by it), or one told of already: nothing new.
    if (!now.exists || now == document_.Identity() || now == told_) {
        if (now.exists)
            told_ = now;
        return;
    }
    told_ = now;
    emit ChangedOutside();
}

} // namespace dovrane
