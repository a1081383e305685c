// The rows of the stage list (ステージ一覧): one per stage of a set, in the
// set's order, each with a thumbnail of the stage drawn by the renderer, its
// name, the expert's and the casual player's clear share and median clear
// time, the targets the set file gives it, and a mark where it misses a
// target or breaks the rising rule. The figures are the AnalysisService's:
// every stage is asked for behind the one being edited, whose row shows the
// editor's table as it is painted and is asked for ahead of the others.
#pragma once

#include "AnalysisService.h"
#include "Brick.h"
#include "GameSettings.h"
#include "PlayerRegistry.h"
#include "StageSet.h"

#include <QAbstractTableModel>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <memory>
#include <string_view>
#include <vector>

class QTimer;

namespace dovrane {

class SetListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column {
        StageColumn, // the thumbnail and the file's name
        ExpertShare,
        ExpertMedian,
        CasualShare,
        CasualMedian,
        TargetsColumn,
        MarksColumn,
        ColumnCount
    };
    // The thumbnail: the whole canvas, a fifth of its size.
    static constexpr int ThumbnailWidth = 72;
    static constexpr int ThumbnailHeight = 80;
    // Quiet time after the open stage's last change before it is asked for
    // again, as in the difficulty window.
    static constexpr int RestartDelay = 300; // ms
    // The open stage's thumbnail follows the painting at most this often.
    static constexpr int DrawDelay = 100; // ms

    explicit SetListModel(AnalysisService& service, QObject* parent = nullptr);
    // The rows' requests stop their games as they go.
    ~SetListModel() override;

    // Reads the folder's set afresh: its stages in play order, each read
    // from its file, drawn, and asked for. An empty folder name: no rows.
    void SetFolder(const QString& folder);
    const QString& Folder() const { return set_.folder; }
    // Reads the folder's set again after a change from outside: stages
    // added, removed, renamed or rewritten. Rows whose file still holds what
    // they show keep their figures and their games; the open stage's row
    // stays, shown as missing when its file is gone.
    void Refresh();
    const StageSet& Set() const { return set_; }
    // The rules every stage of the folder is played by (RulesForStage).
    const GameSettings& Rules() const { return rules_; }

    // The stage being edited: the row of the file at path (if it is one of
    // the set's) shows table from now on and is asked for ahead of the
    // others, RestartDelay after the last change; a row that was open before
    // goes back to what its file holds.
    void SetOpenStage(const BrickTable& table, const QString& path);
    // The open stage's row, or -1.
    int OpenRow() const { return openRow_; }

    // The stage's file, its name, and its figures for a player (by key):
    // those that have come so far, or null.
    QString PathAt(int row) const;
    QString NameAt(int row) const;
    const SimulationResult* FiguresAt(int row, std::string_view player) const;
    // The stage's file could not be read as a stage: it has no figures.
    bool UnreadableAt(int row) const;
    // The open stage's file is no longer in the folder.
    bool MissingAt(int row) const;
    // Over all AnalysisGames games.
    bool CompleteAt(int row, std::string_view player) const;
    // The marks: a target the stage misses, the rising rule it breaks
    // (judged on complete figures alone).
    bool MissesTargetAt(int row) const;
    bool BreaksRisingAt(int row) const;
    // The thumbnail as the list shows it.
    QPixmap ThumbnailAt(int row) const;

    // Moves the stage of row `from` to stand before the row now at `to`
    // (rowCount(): after the last) and writes the new order into the set
    // file (SetOrder.h). False, with the rows as they were and *problem
    // saying why, when the set file is broken or could not be written.
    bool MoveStage(int from, int to, QString* problem = nullptr);

    // A row is dragged to another place in the list (a drop between two
    // rows, or on one: before it); rows of another folder are not taken.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The headers, the marks' tooltips and the texts in the interface's
    // language again (the set window asks on LanguageChange).
    void Retranslate();

  signals:
    // Figures of some row came in, or the marks changed: the curve follows.
    void FiguresChanged();
    // A row dropped in another place could not be written into the set file.
    void OrderNotWritten(const QString& problem);

  private:
    struct Row;

    // The players the set asks for (players_).
    std::vector<PlayerRegistry::Entry> PlayersOf(const StageSet& set) const;
    void ReadRow(Row& row);
    void Draw(Row& row);
    void Ask(Row& row, AnalysisService::Priority priority);
    void AskOpenRow();
    void RowFigures(const Row* row);
    void Judge();
    int IndexOf(const Row* row) const;
    int IndexOf(const QString& name) const;
    const PlayerFigures* Figures(const Row& row, std::string_view player) const;
    void RowChanged(int row);
    // The row that a drag of ours carries, or -1.
    int DraggedRow(const QMimeData* data) const;

    QPointer<AnalysisService> service_;
    StageSet set_;
    GameSettings rules_;
    // The players asked for: the expert and the casual player, and those
    // that targets and the rising rule name.
    std::vector<PlayerRegistry::Entry> players_;
    std::vector<std::unique_ptr<Row>> rows_;
    int openRow_ = -1;
    QTimer* openTimer_ = nullptr;
    QTimer* drawTimer_ = nullptr;
};

} // namespace dovrane
