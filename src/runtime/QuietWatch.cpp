/*
 * Debounces file system change notices: every file or folder change restarts one single-shot
 * timer, and Settled fires once quietMs pass with no further change.
 */
#include "QuietWatch.h"

#include <QFileSystemWatcher>
#include <QTimer>

namespace dovrane {

QuietWatch::QuietWatch(int quietMs, QObject* parent) : QObject(parent) {
    watcher_ = new QFileSystemWatcher(this);
    quiet_ = new QTimer(this);
    quiet_->setSingleShot(true);
    quiet_->setInterval(quietMs);
    // QTimer::start restarts a running timer, so each event pushes the deadline out by the full
    // pause.
    connect(watcher_, &QFileSystemWatcher::fileChanged, quiet_, qOverload<>(&QTimer::start));
    connect(watcher_, &QFileSystemWatcher::directoryChanged, quiet_, qOverload<>(&QTimer::start));
    connect(quiet_, &QTimer::timeout, this, &QuietWatch::Settled);
}

void QuietWatch::WatchOnly(const QStringList& paths) {
    // Every old path is dropped before the new ones are added, so even a path that stays gets a
    // fresh watch; empty lists skip the calls.
    if (const QStringList watched = watcher_->files() + watcher_->directories(); !watched.isEmpty())
        watcher_->removePaths(watched);
    if (!paths.isEmpty())
        watcher_->addPaths(paths);
}

void QuietWatch::Cancel() {
    // The watches stay in place; a later change starts the pause again.
    quiet_->stop();
}

} // namespace dovrane
