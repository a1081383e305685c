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

StageDocument::OpenResult StageDocument::Open(const QString& path) {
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
    Replace(check.table, absolute, QStringLiteral("開く"),
            result.verdict.kind == ReadVerdict::Kind::Lossy ? result.verdict.firstLine : 0);
    // A name without a file is a new stage: it has nothing to lose until it
    // is edited, as after a Save.
    history_.setClean();
    return result;
}

void StageDocument::Restore(const BrickTable& table, const QString& path, std::uint64_t lostLine) {
    Replace(table, path, QStringLiteral("復元"), lostLine);
    history_.resetClean(); // no file holds this stage
    NoteModified();
}

bool StageDocument::Write(const QString& path, QString* reason) {
    std::string why;
    if (!WriteStageFile(NativeName(path), table_, &why)) {
        if (reason)
            *reason = QString::fromStdString(why);
        return false;
    }
    return true;
}

bool StageDocument::Save(QString* reason) {
    return SaveAs(currentPath_, reason);
}

bool StageDocument::SaveAs(const QString& path, QString* reason) {
    emit StrokeMustEnd();
    // The name is taken only once the file holds the stage: after a failed
    // Save As, Save still writes to the file that was open.
    KeepBackup(path);
    if (!Write(path, reason))
        return false;
    currentPath_ = path;
    lostLine_ = 0; // the file now holds the stage as it is
    history_.setClean();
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
    Replace(cleared, currentPath_, QStringLiteral("全消去"), lostLine_);
}

void StageDocument::Replace(const BrickTable& after, const QString& path, const QString& text,
                            std::uint64_t lostLine) {
    emit StrokeMustEnd();
    std::vector<SlotChange> changes;
    for (int k = 0; k < SlotCount; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        if (table_[slot] != after[slot])
            changes.push_back({k, table_[slot], after[slot]});
    }
    const File file{path, lostLine};
    const bool fileChanges = file != CurrentFile();
    // The canvas starts again from the table even when nothing changed, as
    // after a Clear All of an empty stage; only a change is a step.
    if (!changes.empty() || fileChanges) {
        auto* command = new StageCommand(*this, std::move(changes), text);
        if (fileChanges)
            command->SetFiles(CurrentFile(), file);
        table_ = after;
        SetFile(file);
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
