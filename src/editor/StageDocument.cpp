#include "StageDocument.h"

#include "Backups.h"
#include "NativeName.h"
#include "StageDiagnosis.h"
#include "StageFile.h"

#include <QFile>
#include <QFileInfo>
#include <QUndoCommand>

#include <string>
#include <utility>

namespace dovrane {

// One step of the history: the slots it changed, with what each held before
// and after, and for an Open the path before and after. The step is already
// done when it is pushed, so its first redo does nothing.
class StageDocument::StageCommand : public QUndoCommand {
  public:
    StageCommand(StageDocument& document, std::vector<SlotChange> changes, const QString& text)
        : QUndoCommand(text), document_(document), changes_(std::move(changes)) {}

    // Makes the step change the file too: its path and how it read.
    void SetFiles(const File& before, const File& after) {
        changesFile_ = true;
        before_ = before;
        after_ = after;
    }

    void undo() override {
        if (changesFile_) {
            // A Save As after the step named the stage that the step made;
            // a redo brings that name back with it.
            after_ = document_.CurrentFile();
            document_.SetFile(before_);
        }
        document_.Apply(changes_, false);
    }

    void redo() override {
        if (done_) {
            done_ = false;
            return;
        }
        if (changesFile_) {
            before_ = document_.CurrentFile();
            document_.SetFile(after_);
        }
        document_.Apply(changes_, true);
    }

  private:
    StageDocument& document_;
    std::vector<SlotChange> changes_;
    bool changesFile_ = false;
    File before_, after_;
    bool done_ = true;
};

StageDocument::StageDocument(QObject* parent) : QObject(parent), strokeIndex_(SlotCount, -1) {
    setObjectName(QStringLiteral("Stage"));
    history_.setUndoLimit(HistoryLimit);
    connect(&history_, &QUndoStack::cleanChanged, this, &StageDocument::NoteModified);
}

StageDocument::~StageDocument() = default;

bool StageDocument::IsModified() const {
    return !stroke_.empty() || !history_.isClean();
}

void StageDocument::NoteModified() {
    const bool modified = IsModified();
    if (modified == modified_)
        return;
    modified_ = modified;
    emit ModifiedChanged(modified);
}

StageDocument::OpenResult StageDocument::Open(const QString& path, const QString& text) {
    // A name relative to the current directory stays the same file when the
    // current directory changes later.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The file is read into a copy of the stage as Clear All leaves it, so
    // that a file that cannot be read to its end changes nothing: not the
    // bricks, not the canvas, not the path, which a later Save would
    // otherwise write an empty stage to.
    BrickTable start = table_;
    ClearAllBricks(start);
    StageCheck check;
    const StageReadResult read = CheckStageFile(NativeName(absolute), check, start);
    OpenResult result;
    switch (read.status) {
    case StageReadResult::Status::Unreadable:
        result.status = OpenResult::Status::Unreadable;
        result.reason = QString::fromStdString(read.reason);
        return result;
    case StageReadResult::Status::Missing:
        result.status = OpenResult::Status::New;
        break;
    case StageReadResult::Status::Read:
        result.verdict = check.Verdict();
        // A picture or a letter opened by mistake stays out of the editor,
        // so that a Save cannot turn it into 480 empty records.
        if (result.verdict.kind == ReadVerdict::Kind::NotAStage) {
            result.status = OpenResult::Status::NotAStage;
            return result;
        }
        result.status = OpenResult::Status::Opened;
        break;
    }
    File file{absolute,
              result.verdict.kind == ReadVerdict::Kind::Lossy ? result.verdict.firstLine : 0,
              read.identity, false, file_.run};
    // Unsaved edits, or another file, end the run: the edits keep their
    // recovery copy, and undo goes back to them.
    if (IsModified() || file.path != file_.path || file.lostLine != file_.lostLine)
        file.run = ++lastRun_;
    ReplaceStage(check.table, file, text.isEmpty() ? tr("開く") : text);
    // A name without a file is a new stage: it has nothing to lose until it
    // is edited, as after a Save.
    history_.setClean();
    return result;
}

void StageDocument::Restore(const BrickTable& table, const QString& path, std::uint64_t lostLine,
                            const FileIdentity& identity) {
    // Always a step (the run is new), so the stage is modified: no file
    // holds it. Undo goes back to the stage that was there, as it was.
    ReplaceStage(table, {path, lostLine, identity, true, ++lastRun_}, tr("復元"));
}

void StageDocument::SetFile(const File& file) {
    if (file.run != file_.run)
        emit RunEnding();
    file_ = file;
}

bool StageDocument::Save(QString* reason) {
    return SaveAs(file_.path, reason);
}

bool StageDocument::SaveAs(const QString& path, QString* reason) {
    emit StrokeMustEnd();
    const std::string bytes = FormatStage(table_);
    const BackupResult backup = KeepBackup(path, bytes);
    std::string why;
    FileIdentity written;
    if (!ReplaceFile(NativeName(path), bytes, &why, &written)) {
        if (reason)
            *reason = QString::fromLocal8Bit(why.c_str());
        return false;
    }
    // A problem with the backups is told once, and again after a backup
    // has been made since.
    backupToTell_ = {BackupResult::Status::Made, {}};
    if (backup.status == BackupResult::Status::Made) {
        backupTold_ = false;
    } else if ((backup.status == BackupResult::Status::Failed ||
                backup.status == BackupResult::Status::TooLarge) &&
               !backupTold_) {
        backupTold_ = true;
        backupToTell_ = backup;
    }
    // The name is taken only once the file holds the stage: after a failed
    // Save As, Save still writes to the file that was open. The file now
    // holds the stage as it is.
    file_.path = path;
    file_.lostLine = 0;
    file_.identity = written;
    file_.fromCopy = false;
    history_.setClean();
    emit Saved();
    return true;
}

bool StageDocument::SetSlot(int slot, const Brick& brick) {
    if (slot < 0 || slot >= SlotCount)
        return false;
    const auto k = static_cast<std::size_t>(slot);
    if (table_[k] == brick)
        return false;
    int& index = strokeIndex_[k];
    if (index < 0) {
        index = static_cast<int>(stroke_.size());
        stroke_.push_back({slot, table_[k], brick});
    } else {
        stroke_[static_cast<std::size_t>(index)].after = brick;
    }
    table_[k] = brick;
    NoteModified();
    emit TableChanged(Change::Edited);
    return true;
}

void StageDocument::EndStroke(const QString& text) {
    if (stroke_.empty())
        return;
    std::vector<SlotChange> changes;
    for (const SlotChange& c : stroke_) {
        strokeIndex_[static_cast<std::size_t>(c.slot)] = -1;
        if (c.before != c.after) // placed and erased again within the stroke
            changes.push_back(c);
    }
    stroke_.clear();
    if (!changes.empty())
        history_.push(new StageCommand(*this, std::move(changes), text));
    NoteModified();
}

void StageDocument::ClearAll() {
    BrickTable cleared = table_;
    ClearAllBricks(cleared);
    ReplaceStage(cleared, file_, tr("全消去"));
}

void StageDocument::Replace(const BrickTable& after, const QString& path, const QString& text,
                            std::uint64_t lostLine) {
    File file = file_;
    if (path != file_.path || lostLine != file_.lostLine)
        file = {path, lostLine, {}, false, ++lastRun_};
    ReplaceStage(after, file, text.isEmpty() ? tr("開く") : text);
}

void StageDocument::ReplaceStage(const BrickTable& after, const File& file, const QString& text) {
    emit StrokeMustEnd();
    std::vector<SlotChange> changes;
    for (int k = 0; k < SlotCount; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        if (table_[slot] != after[slot])
            changes.push_back({k, table_[slot], after[slot]});
    }
    const bool fileChanges = file != file_;
    // The canvas starts again from the table even when nothing changed, as
    // after a Clear All of an empty stage; only a change is a step.
    if (!changes.empty() || fileChanges) {
        auto* command = new StageCommand(*this, std::move(changes), text);
        if (fileChanges)
            command->SetFiles(file_, file);
        SetFile(file); // tells of a run's end while the table is still the run's
        table_ = after;
        history_.push(command);
    }
    emit TableChanged(Change::Replaced);
}

void StageDocument::Apply(const std::vector<SlotChange>& changes, bool forward) {
    for (const SlotChange& c : changes)
        table_[static_cast<std::size_t>(c.slot)] = forward ? c.after : c.before;
    emit TableChanged(Change::Replaced);
}

void StageDocument::Undo() {
    emit StrokeMustEnd();
    history_.undo();
}

void StageDocument::Redo() {
    emit StrokeMustEnd();
    history_.redo();
}

} // namespace dovrane
