#include "StageFileWatch.h"

#include "NativeName.h"
#include "QuietWatch.h"
#include "StageDocument.h"

#include <QFileInfo>
#include <QStringList>

namespace dovrane {

StageFileWatch::StageFileWatch(StageDocument& document, QObject* parent)
    : QObject(parent), document_(document) {
    setObjectName(QStringLiteral("FileWatch"));
    watch_ = new QuietWatch(QuietDelay, this);
    connect(watch_, &QuietWatch::Settled, this, &StageFileWatch::Check);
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
    // Set anew each time: a file replaced by a rename is another file. The
    // folder too: it tells of a file that comes back after it was deleted,
    // or that was written where the stage had none yet.
    QStringList paths;
    if (!path.isEmpty()) {
        paths << QFileInfo(path).absolutePath();
        if (QFileInfo::exists(path))
            paths << path;
    }
    watch_->WatchOnly(paths);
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
