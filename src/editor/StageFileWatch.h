// Watches the stage's own file for another program's writes (a git pull, a
// text editor): once the file and its folder have been quiet for a moment,
// a version of the file that the stage neither read nor wrote, and that was
// not told of before, is told of once. The stage's own Saves are not taken
// for such a write: the document keeps the identity of what it wrote. A file
// that is deleted or renamed away tells nothing (the stage keeps its edits);
// one replaced by a rename is watched again.
#pragma once

#include "FileIdentity.h"

#include <QObject>
#include <QString>

#include <cstdint>

namespace dovrane {

class QuietWatch;
class StageDocument;

class StageFileWatch : public QObject {
    Q_OBJECT
  public:
    // ms of quiet after the last change before the file is looked at.
    static constexpr int QuietDelay = 300;

    // Named "FileWatch".
    StageFileWatch(StageDocument& document, QObject* parent);

    // Looks at the file now rather than after the pause (for a caller that
    // knows it was just written, and cannot wait).
    void CheckNow() { Check(); }

  signals:
    // The file at the stage's path is a version that the stage did not read
    // or write, and that was not told of before.
    void ChangedOutside();

  private:
    // Sets the watch on the stage's file and its folder anew; a stage of
    // another file or of another run starts from its file as it now is.
    void Follow();
    void Check();

    StageDocument& document_;
    QuietWatch* watch_ = nullptr;
    QString path_;
    std::uint64_t run_ = 0;
    FileIdentity told_; // the version told of last, or found when the watch began
};

} // namespace dovrane
