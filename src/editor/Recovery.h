// The safety net for unsaved work: while the stage holds edits that no file
// has, a copy of it and of its path is kept in the editor's state folder,
// written off the window's thread at most once a second and no later than
// two seconds after an edit. It goes when the stage is saved, when undo
// comes back to the saved stage, and when the user discards it; a normal
// close keeps it. An editor that ends without saving, by a close or a
// crash, leaves its copy to the next editor that starts, which offers it.
#pragma once

#include "Brick.h"
#include "StateFiles.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <map>
#include <memory>
#include <vector>

class QLockFile;

namespace dovrane {

class StageDocument;

// A copy that an editor kept and that no running editor holds any more.
struct RecoveredStage {
    QString id;        // names its files in the state folder
    QString path;      // the stage's file; empty for a stage never saved
    QDateTime savedAt; // when the copy was written
    std::uint64_t lostLine =
        0; // how the stage's file read: 0 clean, else the first line a read lost
    BrickTable table{};
};

// The description kept beside a copy, and reading it back: false for
// anything that is not one (it comes from a file that anyone may have
// changed, so every field is checked).
QByteArray FormatRecoveryInfo(const RecoveredStage& stage);
bool ParseRecoveryInfo(const QByteArray& bytes, RecoveredStage& stage);

class Recovery : public QObject {
    Q_OBJECT
  public:
    static constexpr int WriteInterval = 1000; // ms from an edit to its copy, and between copies

    explicit Recovery(StageDocument& document, QObject* parent = nullptr);
    // Writes the copy once more if the stage is still unsaved, and waits
    // for the writes in flight: a close keeps the last edit.
    ~Recovery() override;

    // The copies whose editor has ended, newest first. Each is locked for
    // this editor until it is adopted, discarded or let go.
    std::vector<RecoveredStage> Orphans();
    // This editor carries on with the copy: its files become this editor's.
    void Adopt(const RecoveredStage& stage);
    // Removes the copy's files.
    void Discard(const RecoveredStage& stage);
    // Lets go of the copies found and neither adopted nor discarded, for
    // the next editor that starts.
    void LetGoOfOthers();

    // Waits for the writes in flight (tests).
    void WaitForWrites();

  private:
    void StageChanged();
    void WriteDue();
    void RemoveOwnCopy();
    QString OwnId();

    StageDocument& document_;
    QTimer timer_;
    QThreadPool writer_; // one thread: writes and removals happen in order
    QString id_;
    std::unique_ptr<QLockFile> lock_;
    std::map<QString, std::unique_ptr<QLockFile>> found_;
};

} // namespace dovrane
