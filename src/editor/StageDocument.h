// The stage being edited and its file: the brick table and the path it was
// read from or written to, the history of the edits, and whether the stage
// holds edits that no file has. Every change to the table or the path goes
// through here, so that undo, redo, the canvas and the modified mark follow
// one place. The window asks the user and shows messages; the reading and
// writing happen here.
#pragma once

#include "Backups.h"
#include "Brick.h"
#include "FileIdentity.h"
#include "StageDiagnosis.h"

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <vector>

namespace dovrane {

class StageDocument : public QObject {
    Q_OBJECT
  public:
    // Steps kept for undo; older ones are dropped. A step holds only the
    // slots it changed (two bricks and an index each), so a full history of
    // HistoryLimit steps of 481 slots each takes about 19 MB (bench_history
    // prints it), and a stroke of a few cells a few dozen bytes.
    static constexpr int HistoryLimit = 1000;

    // How the table changed, which tells the canvas what to do.
    enum class Change {
        Edited,   // cells set by a gesture in progress, shown by the next tick
        Replaced, // the whole stage or undone edits: the canvas starts again from the table
    };

    struct OpenResult {
        enum class Status {
            Opened,     // the file was read and is now the stage (verdict: clean or lossy)
            New,        // no file of that name: an empty stage under that name
            Unreadable, // the file exists but cannot be read; nothing changed
            NotAStage,  // the file holds no stage record at all; nothing changed
        };
        Status status = Status::Opened;
        QString reason; // the system's reason when Unreadable
        ReadVerdict verdict;
    };

    explicit StageDocument(QObject* parent = nullptr);
    ~StageDocument() override;

    const BrickTable& Table() const { return table_; }
    const QString& CurrentPath() const { return file_.path; }
    QUndoStack& History() { return history_; }

    // True while the stage holds edits that the file at CurrentPath does not:
    // set by an edit, cleared by a successful Open, Save or Save As, and
    // cleared again when undo or redo comes back to the stage last read or
    // written.
    bool IsModified() const;
    // How the stage's file read: 0 when it read clean (or has been written
    // since, or there is no file), else the first line of it that the read
    // did not keep, which a Save to it would lose for good.
    std::uint64_t LostLine() const { return file_.lostLine; }
    // The stage's file as it was when the stage last read or wrote it (for a
    // restored stage: when the copy's editor did), or none.
    const FileIdentity& Identity() const { return file_.identity; }
    // True for a stage restored from a copy until it is saved: its file may
    // have been saved since by someone else.
    bool FromCopy() const { return file_.fromCopy; }
    // Names the stage's file together with the edits made on it since it
    // was opened or restored: every Open of another file or of unsaved
    // edits, and every restore, starts a new run, and undo and redo over
    // such a step go back to the run it left. Recovery keeps one copy per
    // run.
    std::uint64_t Run() const { return file_.run; }

    // Puts a stage kept for recovery in place of this one as one step, under
    // its path and with how its file read, marked as modified: undo goes
    // back to the stage that was there.
    void Restore(const BrickTable& table, const QString& path, std::uint64_t lostLine,
                 const FileIdentity& identity = {});

    // Reads the file at path into a copy of the stage as Clear All leaves
    // it; only a read that succeeds and finds a stage replaces the stage and
    // the path, as one step. A path without a file starts an empty stage
    // under that name. text names the step: an Open (when empty), or the
    // file read again after another program wrote it.
    OpenResult Open(const QString& path, const QString& text = {});
    // Writes the stage to CurrentPath through the safe writer. On failure
    // the file that was there stays as it was, false is returned and
    // *reason holds why.
    bool Save(QString* reason = nullptr);
    // Writes the stage to path and, once it is written, names the stage's
    // file so. Not a step: the history stays. A failure keeps the name the
    // stage had. The version it replaces is kept first (Backups.h).
    bool SaveAs(const QString& path, QString* reason = nullptr);
    // How keeping the replaced version went at the last Save that wrote its
    // file, when that is worth telling: a backup that failed or a file too
    // large to keep, the first time after the start or after a backup that
    // was made. Else Status::Made.
    const BackupResult& BackupToTell() const { return backupToTell_; }

    // Puts a whole stage and its path in place as one step (what Open does
    // once the file is read). Undoing it brings back what was there before.
    // lostLine: how the file read, as LostLine tells it. The step is named
    // text, or 開く when text is empty.
    void Replace(const BrickTable& table, const QString& path, const QString& text = {},
                 std::uint64_t lostLine = 0);
    // Empties slots 0..479 as one step.
    void ClearAll();
    void Undo();
    void Redo();

    // A gesture's edits: each shows at once; EndStroke makes the cells that
    // changed since the last EndStroke one step named text, if any changed.
    // SetSlot returns whether the slot changed.
    bool SetSlot(int slot, const Brick& brick);
    void EndStroke(const QString& text);

  signals:
    void TableChanged(dovrane::StageDocument::Change how);
    void ModifiedChanged(bool modified);
    // Sent before the stage moves to another run (see Run), while the table,
    // the path and IsModified still tell the run it leaves.
    void RunEnding();
    // Sent before the document makes a step of its own (Open, Clear All,
    // undo, redo) or writes the file, so that whoever holds a stroke open
    // ends it first: it stays one step of its own, and a Save marks the
    // history clean after it.
    void StrokeMustEnd();
    // Sent once a Save or Save As has written the stage's file.
    void Saved();

  private:
    class StageCommand;
    struct SlotChange {
        int slot;
        Brick before, after;
    };

    // The stage's file: its path, how it read, its identity when it was
    // read or written, whether the stage came from a copy, and the run.
    struct File {
        QString path;
        std::uint64_t lostLine = 0;
        FileIdentity identity;
        bool fromCopy = false;
        std::uint64_t run = 0;
        friend bool operator==(const File&, const File&) = default;
    };
    File CurrentFile() const { return file_; }
    void SetFile(const File& file);
    // Puts the table and the file in place as one step named text, if
    // anything changes.
    void ReplaceStage(const BrickTable& table, const File& file, const QString& text);
    void Apply(const std::vector<SlotChange>& changes, bool forward);
    void NoteModified();

    BrickTable table_{};
    File file_;
    std::uint64_t lastRun_ = 0;
    QUndoStack history_;
    bool modified_ = false;
    BackupResult backupToTell_{BackupResult::Status::Made, {}};
    bool backupTold_ = false;

    // The stroke in progress: the slots it changed, in the order of their
    // first change, and where each stands in that list (-1: not yet).
    std::vector<SlotChange> stroke_;
    std::vector<int> strokeIndex_;
};

} // namespace dovrane
