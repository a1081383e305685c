// The safety net for unsaved work: while the stage holds edits that no file
// has, a copy of it, with its path and its file's identity, is kept in the
// editor's state folder, written off the window's thread at most once a
// second and no later than two seconds after an edit.
//
// A copy belongs to a run of the document (StageDocument::Run): the edits
// made on one file since it was opened or restored. It goes only when those
// edits reach a file (a Save), when undo comes back to what the file holds,
// or when the person discards it. Opening another stage, or restoring one,
// leaves it in place, held by this editor: undo back to the run carries on
// with the same copy, an Open of its file offers it, and once the editor
// ends, by a close or a crash, the next editor that starts offers it.
//
// A copy is one file, <id>.recovery: a description (magic line, path, time,
// how the file read, the file's identity, the SHA-256 of the stage's text),
// a blank line and the stage's text; the hash makes a copy whose parts do
// not belong together unreadable. Copies are read back only from a folder
// that is the user's own and that no one else may write in.
#pragma once

#include "Brick.h"
#include "FileIdentity.h"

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

class CallInbox;
class StageDocument;

// A copy that an editor kept.
struct RecoveredStage {
    QString id;        // names its files in the state folder
    QString path;      // the stage's file; empty for a stage never saved
    QDateTime savedAt; // when the copy was written
    std::uint64_t lostLine =
        0;             // how the stage's file read: 0 clean, else the first line a read lost
    FileIdentity file; // the stage's file when its editor last read or wrote it
    BrickTable table{};
};

// A copy as its file holds it, and reading one back: false for anything that
// is not one (it comes from a file that anyone may have changed, so every
// field is checked).
QByteArray FormatRecoveryCopy(const RecoveredStage& stage);
bool ParseRecoveryCopy(const QByteArray& bytes, RecoveredStage& stage);
// The description that editors before the one-file copies kept beside a
// copy (<id>.info beside <id>.DAT), without the stage.
bool ParseRecoveryInfo(const QByteArray& bytes, RecoveredStage& stage);

// Whether the stage's file has been written since the copy's editor last
// read or wrote it: a file is there now, and it is not that version.
// *now (if given) gets the file that is there.
bool FileChangedSince(const RecoveredStage& stage, FileIdentity* now = nullptr);

class Recovery : public QObject {
    Q_OBJECT
  public:
    static constexpr int WriteInterval = 1000; // ms from an edit to its copy, and between copies

    explicit Recovery(StageDocument& document, QObject* parent = nullptr);
    // Writes the copy once more if the stage is still unsaved, and waits
    // for the writes in flight: a close keeps the last edit.
    ~Recovery() override;

    // The copies whose editor has ended, newest first. Each is locked for
    // this editor until it is adopted, discarded or let go. On the way, what
    // ended editors left half-written goes: their lock files without a copy,
    // their temporary files, and copies that cannot be read.
    std::vector<RecoveredStage> Orphans();
    // The copies of unsaved edits of the file at path that the stage does
    // not show now: this editor's from earlier runs and those of editors that
    // have ended, newest first, locked as Orphans locks them.
    std::vector<RecoveredStage> CopiesOf(const QString& path);
    // The document's current run carries on with the copy: its files become
    // this editor's, for this run.
    void Adopt(const RecoveredStage& stage);
    // Removes the copy's files.
    void Discard(const RecoveredStage& stage);
    // Lets go of the copies found and neither adopted nor discarded, for
    // the next editor that starts (this editor's own stay with it).
    void LetGoOfOthers();

    // Writes a copy of the stage now if one is due and waits for it. True
    // when nothing is left unkept: the stage holds no unsaved edits, or a
    // copy holds them as they are now.
    bool Flush();
    // Waits for the writes in flight (tests).
    void WaitForWrites();

  signals:
    // Something the person must know, said once: a copy could not be
    // written (again only after a later one was), or the state folder is not
    // one to read copies from.
    void Problem(const QString& message);

  private:
    // A copy that this editor holds.
    struct Own {
        QString id;
        std::shared_ptr<QLockFile> lock;
        QString path;
        std::uint64_t handed = 0; // writes handed to the writer
        std::uint64_t kept = 0;   // the last of them that succeeded
    };

    void StageChanged();
    void WriteDue();
    void RunEnding();
    void WriteDone(const QString& id, std::uint64_t serial, bool ok, const QString& reason);
    void RemoveCopyOf(std::uint64_t run);
    Own& OwnOf(std::uint64_t run);
    // Takes the lock of a copy found or of an earlier run's copy away from
    // where it is kept; none if it is neither.
    std::shared_ptr<QLockFile> TakeLock(const QString& id);
    // Reads the copies of ended editors that accept() takes and locks them,
    // and cleans up after ended editors; nothing when the folder is not the
    // user's own.
    template <typename Accept> std::vector<RecoveredStage> Scan(const Accept& accept);
    bool FolderTrusted();

    StageDocument& document_;
    QTimer timer_;
    QThreadPool writer_;               // one thread: writes and removals happen in order
    CallInbox* inbox_;                 // the writer's results, back on the window's thread
    std::map<std::uint64_t, Own> own_; // by run
    std::map<QString, std::shared_ptr<QLockFile>> found_;
    std::map<QString, QString> seen_; // paths of ended editors' copies not wanted so far
    bool failureTold_ = false;
    bool folderTold_ = false;
    bool quiet_ = false; // while Flush waits: its caller tells the person
};

} // namespace dovrane
