// The stage being edited: the brick table and the path of its file, with the
// history of the edits made to them. Every change to either goes through
// here, so that undo, redo and the canvas follow one place.
#pragma once

#include "Brick.h"

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <vector>

namespace dovrane {

class StageDocument : public QObject {
    Q_OBJECT
  public:
    // Steps kept for undo; older ones are dropped. A step holds only the
    // slots it changed (two bricks and an index each), so the history never
    // holds more than HistoryLimit x 481 of those, about 12 MB, and a stroke
    // of a few cells takes a few dozen bytes.
    static constexpr int HistoryLimit = 1000;

    // How the table changed, which tells the canvas what to do.
    enum class Change {
        Edited,   // slots placed or erased by a stroke in progress, shown by the next tick
        Replaced, // the whole stage or undone edits: the canvas starts again from the table
    };

    explicit StageDocument(QObject* parent = nullptr);
    ~StageDocument() override;

    const BrickTable& Table() const { return table_; }
    const QString& CurrentPath() const { return currentPath_; }
    QUndoStack& History() { return history_; }

    // One press, drag and release: the edits show at once and become one
    // step when the stroke ends, if any slot changed. A place or erase with
    // no stroke open starts one. Both return whether the slot changed.
    bool PlaceBrick(double x, double y);
    bool EraseBrick(double x, double y);
    void EndStroke();

    // Empties slots 0..479 as one step.
    void ClearAll();
    // Replaces the stage and its path as one step (an Open). Undoing it
    // brings back the stage and the path that were there before.
    void Open(const BrickTable& table, const QString& path);
    // Names the file of the stage (Save As). Not a step: the history stays.
    void SetCurrentPath(const QString& path);

    // Each ends an open stroke first, so that it is undone as one step.
    void Undo();
    void Redo();

  signals:
    void TableChanged(const std::vector<int>& changedSlots, dovrane::StageDocument::Change how);

  private:
    class StageCommand;
    struct SlotChange {
        int slot;
        Brick before, after;
    };

    // Edits the cell under (x, y) with the model's operation, as part of the
    // stroke in progress.
    template <typename Edit> bool EditCell(double x, double y, Edit edit);
    // Notes that a stroke changed slot k from `before`; false if it did not.
    bool RecordStroke(int k, const Brick& before);
    // Pushes a step that moves the table to `after` (and the path to `path`).
    void PushReplacement(const BrickTable& after, const QString& path, const QString& text);
    void Apply(const std::vector<SlotChange>& changes, bool forward);

    BrickTable table_{};
    QString currentPath_;
    QUndoStack history_;

    // The stroke in progress: the slots it changed, in the order of their
    // first change, and where each stands in that list (-1: not yet).
    bool stroking_ = false;
    std::vector<SlotChange> stroke_;
    std::vector<int> strokeIndex_;
};

} // namespace dovrane
