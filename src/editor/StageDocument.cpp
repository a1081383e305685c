#include "StageDocument.h"

#include "Module1.h"

#include <QUndoCommand>

#include <algorithm>
#include <utility>

namespace dovrane {

// One step of the history: the slots it changed, with what each held before
// and after, and for an Open the path before and after. The step is already
// done when it is pushed, so its first redo does nothing.
class StageDocument::StageCommand : public QUndoCommand {
  public:
    StageCommand(StageDocument& document, std::vector<SlotChange> changes, const QString& text)
        : QUndoCommand(text), document_(document), changes_(std::move(changes)) {}

    // Makes the step change the path too, from `before` to `after`.
    void SetPaths(const QString& before, const QString& after) {
        changesPath_ = true;
        pathBefore_ = before;
        pathAfter_ = after;
    }

    void undo() override {
        if (changesPath_) {
            // A Save As after the step named the stage that the step made;
            // a redo brings that name back with it.
            pathAfter_ = document_.currentPath_;
            document_.currentPath_ = pathBefore_;
        }
        document_.Apply(changes_, false);
    }

    void redo() override {
        if (done_) {
            done_ = false;
            return;
        }
        if (changesPath_) {
            pathBefore_ = document_.currentPath_;
            document_.currentPath_ = pathAfter_;
        }
        document_.Apply(changes_, true);
    }

  private:
    StageDocument& document_;
    std::vector<SlotChange> changes_;
    bool changesPath_ = false;
    QString pathBefore_, pathAfter_;
    bool done_ = true;
};

StageDocument::StageDocument(QObject* parent) : QObject(parent), strokeIndex_(SlotCount, -1) {
    history_.setUndoLimit(HistoryLimit);
}

StageDocument::~StageDocument() = default;

bool StageDocument::RecordStroke(int k, const Brick& before) {
    const auto slot = static_cast<std::size_t>(k);
    if (table_[slot] == before)
        return false;
    stroking_ = true;
    int& index = strokeIndex_[slot];
    if (index < 0) {
        index = static_cast<int>(stroke_.size());
        stroke_.push_back({k, before, table_[slot]});
    } else {
        stroke_[static_cast<std::size_t>(index)].after = table_[slot];
    }
    emit TableChanged({k}, Change::Edited);
    return true;
}

template <typename Edit> bool StageDocument::EditCell(double x, double y, Edit edit) {
    const int k = CellIndex(x, y);
    if (k < 0)
        return false;
    const Brick before = table_[static_cast<std::size_t>(k)];
    edit(table_, x, y);
    return RecordStroke(k, before);
}

bool StageDocument::PlaceBrick(double x, double y) {
    const Brush brush = Module1::CurrentBrush();
    return EditCell(x, y, [&brush](BrickTable& table, double px, double py) {
        dovrane::PlaceBrick(table, px, py, brush);
    });
}

bool StageDocument::EraseBrick(double x, double y) {
    return EditCell(x, y, dovrane::EraseBrick);
}

void StageDocument::EndStroke() {
    if (!stroking_)
        return;
    stroking_ = false;
    std::vector<SlotChange> changes;
    for (const SlotChange& c : stroke_) {
        strokeIndex_[static_cast<std::size_t>(c.slot)] = -1;
        if (c.before != c.after) // placed and erased again within the stroke
            changes.push_back(c);
    }
    stroke_.clear();
    if (!changes.empty())
        history_.push(
            new StageCommand(*this, std::move(changes), QStringLiteral("ブロックの編集")));
}

void StageDocument::ClearAll() {
    EndStroke();
    BrickTable cleared = table_;
    ClearAllBricks(cleared);
    PushReplacement(cleared, currentPath_, QStringLiteral("全消去"));
}

void StageDocument::Open(const BrickTable& table, const QString& path) {
    EndStroke();
    PushReplacement(table, path, QStringLiteral("開く"));
}

void StageDocument::SetCurrentPath(const QString& path) {
    currentPath_ = path;
}

void StageDocument::PushReplacement(const BrickTable& after, const QString& path,
                                    const QString& text) {
    std::vector<SlotChange> changes;
    std::vector<int> changedSlots;
    for (int k = 0; k < SlotCount; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        if (table_[slot] != after[slot]) {
            changes.push_back({k, table_[slot], after[slot]});
            changedSlots.push_back(k);
        }
    }
    const bool pathChanges = path != currentPath_;
    // The canvas starts again from the table even when nothing changed, as
    // after a Clear All of an empty stage; only a change is a step.
    if (!changes.empty() || pathChanges) {
        auto* command = new StageCommand(*this, std::move(changes), text);
        if (pathChanges)
            command->SetPaths(currentPath_, path);
        table_ = after;
        currentPath_ = path;
        history_.push(command);
    }
    emit TableChanged(changedSlots, Change::Replaced);
}

void StageDocument::Apply(const std::vector<SlotChange>& changes, bool forward) {
    std::vector<int> changedSlots;
    changedSlots.reserve(changes.size());
    for (const SlotChange& c : changes) {
        table_[static_cast<std::size_t>(c.slot)] = forward ? c.after : c.before;
        changedSlots.push_back(c.slot);
    }
    emit TableChanged(changedSlots, Change::Replaced);
}

void StageDocument::Undo() {
    EndStroke();
    history_.undo();
}

void StageDocument::Redo() {
    EndStroke();
    history_.redo();
}

} // namespace dovrane
