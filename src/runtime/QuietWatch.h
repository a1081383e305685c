// A watch on files and folders that tells of their changes once they have
// been quiet for a moment: another program's write comes as a burst of
// events (a temporary file, a rename, the folder's own change), each of
// which starts the pause again.
#pragma once

#include <QObject>
#include <QStringList>

class QFileSystemWatcher;
class QTimer;

namespace dovrane {

class QuietWatch : public QObject {
    Q_OBJECT
  public:
    QuietWatch(int quietMs, QObject* parent);

    // Watches these paths, and no others, from now on. The watch is set
    // anew each time: a file replaced by a rename is another file, which
    // the old watch does not see. A path that does not exist is left out.
    void WatchOnly(const QStringList& paths);
    // Forgets a change whose pause has not ended.
    void Cancel();

  signals:
    // Something watched changed, and all has been quiet since for the pause.
    void Settled();

  private:
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* quiet_ = nullptr;
};

} // namespace dovrane
