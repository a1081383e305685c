/*
 * Keeps the table model of a stage set's folder. There is one row per stage, in the set's order,
 * holding its file contents, thumbnail, analysis request and target marks. SetFolder builds the
 * rows, and Refresh rereads the folder while keeping rows, and their requests, by name.
 * SetOpenStage lets the editor's open stage replace its row's file contents. Each request's
 * FiguresArrived leads to RowFigures, then Judge, which recomputes the target and rising marks,
 * then FiguresChanged. Dragging a row rewrites the set's order file through MoveStage before the
 * rows move.
 */
#include "SetListModel.h"
#include "PlayerNames.h"

#include "AnalysisWindow.h"
#include "Clock.h"
#include "NativeName.h"
#include "SetOrder.h"
#include "StageFile.h"
#include "StageRender.h"
#include "StageRules.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QMimeData>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace dovrane {

namespace {

// The two players whose figures fill the fixed columns; they are always asked for, ahead of any
// player the set file names.
constexpr std::string_view ListExpertKey = "expert";
constexpr std::string_view ListCasualKey = "casual";

// The open stage's row stands out from the others (the selection has its own).
const QColor OpenRowColor(255, 240, 190);
// A dragged row: its folder and its row, one a line.
const QString RowMimeType = QStringLiteral("application/x-dovrane-stage-row");
const QColor ListMarkColor(200, 0, 0);

// Rounded to whole seconds before ClockText formats them.
QString ListClock(double seconds) {
    return QString::fromStdString(ClockText(std::llround(seconds)));
}

// A band open on one side reads as "at least" or "at most" its other bound, and one open on both
// sides reads as having no limit. show formats the bounds, as a clock time or a percentage.
QString ListBand(const Band& band, QString (*show)(double)) {
    const QString low = band.low ? show(*band.low) : QString();
    const QString high = band.high ? show(*band.high) : QString();
    if (band.low && band.high)
        return low + QStringLiteral("–") + high;
    if (band.low)
        return low + QCoreApplication::translate("dovrane::SetListModel", " 以上");
    if (band.high)
        return high + QCoreApplication::translate("dovrane::SetListModel", " 以下");
    return QCoreApplication::translate("dovrane::SetListModel", "制限なし");
}

// share is a fraction: 0.456 reads "46 %".
QString ListPercent(double share) {
    return QStringLiteral("%1 %").arg(std::lround(share * 100));
}

// A key the registry does not know is shown as the key itself.
QString PlayerCaption(const std::string& key) {
    if (const PlayerRegistry::Entry player = Players().Find(key))
        return PlayerName(player->caption);
    return QString::fromStdString(key);
}

} // namespace

// One stage of the set. table is the file's contents, or the editor's while this row is the open
// one. request is reset before each new question, so its figures always belong to the current
// table.
struct SetListModel::Row {
    QString name;
    BrickTable table{};
    bool unreadable = false;
    bool missing = false; // the open stage's file went
    QPixmap thumbnail;
    std::unique_ptr<AnalysisRequest> request;
    // missesTarget, breaksRising and markTip are written only by Judge.
    bool missesTarget = false;
    bool breaksRising = false;
    QString markTip;
};

// openTimer_ delays asking for the open stage's figures until edits pause. drawTimer_ redraws its
// thumbnail after DrawDelay, so one stroke over many cells draws once.
SetListModel::SetListModel(AnalysisService& service, QObject* parent)
    : QAbstractTableModel(parent), service_(&service) {
    setObjectName(QStringLiteral("SetListModel"));
    openTimer_ = new QTimer(this);
    openTimer_->setSingleShot(true);
    openTimer_->setInterval(RestartDelay);
    connect(openTimer_, &QTimer::timeout, this, &SetListModel::AskOpenRow);
    drawTimer_ = new QTimer(this);
    drawTimer_->setSingleShot(true);
    drawTimer_->setInterval(DrawDelay);
    // If the open row was closed meanwhile, the pending redraw is dropped.
    connect(drawTimer_, &QTimer::timeout, this, [this] {
        if (openRow_ < 0)
            return;
        Draw(*rows_[std::size_t(openRow_)]);
        RowChanged(openRow_);
    });
}

SetListModel::~SetListModel() = default;

// An empty folder gives an empty set and no rows. The rules are those for the first stage's path,
// and with no stages they are RulesForStage of an empty path.
void SetListModel::SetFolder(const QString& folder) {
    beginResetModel();
    rows_.clear(); // stops their games
    openRow_ = -1;
    openTimer_->stop();
    set_ = folder.isEmpty() ? StageSet{} : ReadStageSet(folder);
    rules_ = RulesForStage(set_.stages.isEmpty() ? QString() : set_.PathOf(set_.stages.front()))
                 .settings;
    players_ = PlayersOf(set_);
    for (const QString& name : set_.stages) {
        auto row = std::make_unique<Row>();
        row->name = name;
        ReadRow(*row);
        Draw(*row);
        rows_.push_back(std::move(row));
    }
    endResetModel();
    // Asked once every row stands, so that a figure kept from before finds it.
    for (const std::unique_ptr<Row>& row : rows_)
        Ask(*row, AnalysisService::Priority::Waiting);
    Judge();
    emit FiguresChanged();
}

// Collects the players to ask for: expert and casual first, then each player a target or the
// rising rule names. Keys are taken once each, and keys the registry does not know are left out. A
// broken set file adds no players beyond the two.
std::vector<PlayerRegistry::Entry> SetListModel::PlayersOf(const StageSet& set) const {
    std::vector<PlayerRegistry::Entry> players;
    const auto need = [&players](std::string_view key) {
        if (std::any_of(players.begin(), players.end(),
                        [key](const PlayerRegistry::Entry& p) { return p->key == key; }))
            return;
        if (PlayerRegistry::Entry player = Players().Find(key))
            players.push_back(std::move(player));
    };
    need(ListExpertKey);
    need(ListCasualKey);
    if (!set.Broken()) {
        for (const SetTarget& target : set.file.targets)
            need(target.player);
        if (set.file.rising)
            need(set.file.rising->player);
    }
    return players;
}

// Without a folder there is nothing to reread.
void SetListModel::Refresh() {
    if (set_.folder.isEmpty())
        return;
    StageSet fresh = ReadStageSet(set_.folder);
    const QString openName = openRow_ >= 0 ? rows_[std::size_t(openRow_)]->name : QString();
    bool openMissing = false;
    // The open stage's row is kept even after its file has gone, marked missing, so the editor's
    // stage stays listed.
    if (!openName.isEmpty() && !fresh.stages.contains(openName)) {
        // Where it stood, as far as the set still reaches.
        fresh.stages.insert(std::min<qsizetype>(openRow_, fresh.stages.size()), openName);
        openMissing = true;
    }
    const GameSettings rules =
        RulesForStage(fresh.stages.isEmpty() ? QString() : fresh.PathOf(fresh.stages.front()))
            .settings;
    std::vector<PlayerRegistry::Entry> players = PlayersOf(fresh);
    // Other rules or players: every stage is asked for again.
    const bool askAll = rules != rules_ || players != players_;

    beginResetModel();
    std::vector<std::unique_ptr<Row>> rows;
    std::vector<Row*> ask;
    for (const QString& name : fresh.stages) {
        // Rows are matched by name and moved out of rows_, so a kept row keeps its request and
        // thumbnail. Each moved-out slot becomes null, which the r check skips.
        auto old = std::find_if(rows_.begin(), rows_.end(), [&name](const std::unique_ptr<Row>& r) {
            return r && r->name == name;
        });
        const bool added = old == rows_.end();
        std::unique_ptr<Row> row = added ? std::make_unique<Row>() : std::move(*old);
        if (added) {
            row->name = name;
            ReadRow(*row);
            Draw(*row);
            ask.push_back(row.get());
        } else if (name == openName) {
            row->missing = openMissing;
            if (askAll)
                ask.push_back(row.get());
        } else {
            const BrickTable shown = row->table;
            const bool wasUnreadable = row->unreadable;
            ReadRow(*row);
            if (row->table != shown || row->unreadable != wasUnreadable) {
                Draw(*row);
                ask.push_back(row.get());
            } else if (askAll) {
                ask.push_back(row.get());
            }
        }
        rows.push_back(std::move(row));
    }
    rows_ = std::move(rows); // the rows of stages that went stop their games
    set_ = std::move(fresh);
    rules_ = rules;
    players_ = std::move(players);
    // The open row is found again by name, since rows may have been added or removed before it.
    openRow_ = IndexOf(openName);
    endResetModel();
    // Asking happens after endResetModel, with the open row ahead of the rest.
    for (Row* row : ask)
        Ask(*row, row == (openRow_ >= 0 ? rows_[std::size_t(openRow_)].get() : nullptr)
                      ? AnalysisService::Priority::EditedStage
                      : AnalysisService::Priority::Waiting);
    Judge();
    emit FiguresChanged();
}

// The table is cleared first, so an unreadable file leaves an empty table behind, not the previous
// contents.
void SetListModel::ReadRow(Row& row) {
    row.table = BrickTable{};
    const StageReadResult read = ReadStageFile(NativeName(set_.PathOf(row.name)), row.table);
    row.unreadable = read.status != StageReadResult::Status::Read;
}

// The thumbnail is stretched to the fixed size, whatever the stage's proportions.
void SetListModel::Draw(Row& row) {
    row.thumbnail = QPixmap::fromImage(RenderStage(row.table).scaled(
        ThumbnailWidth, ThumbnailHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// Resetting the old request first drops its games and its FiguresArrived connection. With no
// service, an unreadable stage or no players, the row stays without a request and its cells show
// "…" or "読めません".
void SetListModel::Ask(Row& row, AnalysisService::Priority priority) {
    row.request.reset();
    if (!service_ || row.unreadable || players_.empty())
        return;
    row.request = service_->Ask(row.table, rules_, players_, priority);
    const Row* const which = &row;
    // The lambda holds only the row's address; RowFigures looks it up again, so figures for a row
    // that has since gone are ignored.
    connect(row.request.get(), &AnalysisRequest::FiguresArrived, this,
            [this, which] { RowFigures(which); });
}

void SetListModel::SetOpenStage(const BrickTable& table, const QString& path) {
    const QFileInfo file(path);
    // Opening another file while the open row is a missing stage drops that row: openRow_ is
    // cleared first so that Refresh does not keep it.
    if (openRow_ >= 0 && rows_[std::size_t(openRow_)]->missing &&
        file.fileName() != rows_[std::size_t(openRow_)]->name) {
        // The row of a stage whose file went is listed only while it is open.
        openRow_ = -1;
        Refresh();
    }
    // Only a file directly in the set's folder matches a row; any other path, or an empty one,
    // leaves no row open.
    const int row = !path.isEmpty() && !set_.folder.isEmpty() &&
                            file.absolutePath() == QFileInfo(set_.folder).absoluteFilePath()
                        ? IndexOf(file.fileName())
                        : -1;
    if (row != openRow_) {
        const int was = openRow_;
        openRow_ = row;
        if (was >= 0) {
            // Back to what its file holds, behind the open stage.
            // Games of what it holds already under way go on.
            Row& old = *rows_[std::size_t(was)];
            const BrickTable shown = old.table;
            ReadRow(old);
            Draw(old);
            // The old open row is asked again only if its file differs from what the editor
            // showed, or it has no request.
            if (old.table != shown || !old.request)
                Ask(old, AnalysisService::Priority::Waiting);
            RowChanged(was);
        }
        if (row < 0) {
            openTimer_->stop();
            Judge();
            emit FiguresChanged();
            return;
        }
        Row& open = *rows_[std::size_t(row)];
        open.table = table;
        open.unreadable = false;
        Draw(open);
        // Ahead of the others at once: the stage just opened.
        openTimer_->stop();
        AskOpenRow();
        return;
    }
    if (row < 0)
        return;
    Row& open = *rows_[std::size_t(row)];
    // An unchanged table, as after a save, neither redraws nor restarts the games.
    if (open.table == table)
        return;
    open.table = table;
    open.unreadable = false;
    // Drawn again a moment later, once for the cells a stroke paints meanwhile.
    if (!drawTimer_->isActive())
        drawTimer_->start();
    // Restarting openTimer_ on each change asks only once the edits have paused for RestartDelay.
    openTimer_->start();
}

// Runs when openTimer_ fires, or at once when a stage is newly opened.
void SetListModel::AskOpenRow() {
    if (openRow_ < 0)
        return;
    Ask(*rows_[std::size_t(openRow_)], AnalysisService::Priority::EditedStage);
    RowChanged(openRow_);
    Judge();
    emit FiguresChanged();
}

// row may have been removed since the request was made; then IndexOf gives -1 and nothing happens.
void SetListModel::RowFigures(const Row* row) {
    const int index = IndexOf(row);
    if (index < 0)
        return;
    RowChanged(index);
    Judge();
    emit FiguresChanged();
}

void SetListModel::RowChanged(int row) {
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

// The request's players are in players_'s order, so the key's index in players_ is its index in
// the request.
const PlayerFigures* SetListModel::Figures(const Row& row, std::string_view player) const {
    if (!row.request)
        return nullptr;
    for (std::size_t p = 0; p < players_.size(); ++p)
        if (players_[p]->key == player)
            return row.request->Figures(int(p));
    return nullptr;
}

// A figure is passed to JudgeSet only once it rests on at least AnalysisGames runs, so marks never
// come from figures still being sharpened.
void SetListModel::Judge() {
    const SetVerdicts verdicts = JudgeSet(
        set_, [this](const QString& stage, const std::string& player) -> const SimulationResult* {
            const int at = IndexOf(stage);
            if (at < 0)
                return nullptr;
            const PlayerFigures* figures = Figures(*rows_[std::size_t(at)], player);
            return figures && figures->summary.runs >= AnalysisGames ? &figures->summary : nullptr;
        });
    // One entry per row, filled from the verdicts that do not hold; a row without failing verdicts
    // ends up unmarked with an empty tip.
    std::vector<bool> misses(rows_.size()), breaks(rows_.size());
    std::vector<QStringList> tips(rows_.size());
    for (const TargetVerdict& v : verdicts.targets) {
        const int at = IndexOf(v.target->stage);
        if (at < 0 || v.Holds())
            continue;
        misses[std::size_t(at)] = true;
        const QString who = PlayerCaption(v.target->player);
        if (!v.medianHolds)
            tips[std::size_t(at)] << tr("%1の中央値 %2 が目標 %3 を外れています")
                                         .arg(who, ListClock(v.medianSeconds),
                                              ListBand(*v.target->medianSeconds, ListClock));
        if (!v.clearShareHolds)
            tips[std::size_t(at)] << tr("%1のクリア率 %2 が目標 %3 を外れています")
                                         .arg(who, ListPercent(v.clearShare),
                                              ListBand(*v.target->clearShare, ListPercent));
    }
    for (const RisingVerdict& v : verdicts.rising) {
        const int at = IndexOf(v.stage);
        if (at < 0 || v.Holds())
            continue;
        breaks[std::size_t(at)] = true;
        tips[std::size_t(at)] << tr("中央値 %1 が前の %2（%3）より短すぎます（%4 以上）")
                                     .arg(ListClock(v.medianSeconds), v.previous,
                                          ListClock(v.previousMedianSeconds),
                                          ListClock(v.leastSeconds));
    }
    // Only rows whose mark or tip actually changed emit dataChanged.
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        Row& row = *rows_[r];
        const QString tip = tips[r].join(QLatin1Char('\n'));
        if (row.missesTarget == misses[r] && row.breaksRising == breaks[r] && row.markTip == tip)
            continue;
        row.missesTarget = misses[r];
        row.breaksRising = breaks[r];
        row.markTip = tip;
        RowChanged(int(r));
    }
}

// Header texts and cell texts hold translated words, so all of them are announced as changed.
void SetListModel::Retranslate() {
    // The marks' tooltips are written when the figures are judged.
    Judge();
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int SetListModel::IndexOf(const Row* row) const {
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if (rows_[r].get() == row)
            return int(r);
    return -1;
}

int SetListModel::IndexOf(const QString& name) const {
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if (rows_[r]->name == name)
            return int(r);
    return -1;
}

QString SetListModel::PathAt(int row) const {
    return row >= 0 && row < rowCount() ? set_.PathOf(rows_[std::size_t(row)]->name) : QString();
}

QString SetListModel::NameAt(int row) const {
    return row >= 0 && row < rowCount() ? rows_[std::size_t(row)]->name : QString();
}

const SimulationResult* SetListModel::FiguresAt(int row, std::string_view player) const {
    if (row < 0 || row >= rowCount())
        return nullptr;
    const PlayerFigures* figures = Figures(*rows_[std::size_t(row)], player);
    return figures ? &figures->summary : nullptr;
}

bool SetListModel::UnreadableAt(int row) const {
    return row >= 0 && row < rowCount() && rows_[std::size_t(row)]->unreadable;
}

bool SetListModel::CompleteAt(int row, std::string_view player) const {
    const SimulationResult* figures = FiguresAt(row, player);
    return figures && figures->runs >= AnalysisGames;
}

bool SetListModel::MissingAt(int row) const {
    return row >= 0 && row < rowCount() && rows_[std::size_t(row)]->missing;
}

bool SetListModel::MissesTargetAt(int row) const {
    return row >= 0 && row < rowCount() && rows_[std::size_t(row)]->missesTarget;
}

bool SetListModel::BreaksRisingAt(int row) const {
    return row >= 0 && row < rowCount() && rows_[std::size_t(row)]->breaksRising;
}

QPixmap SetListModel::ThumbnailAt(int row) const {
    return row >= 0 && row < rowCount() ? rows_[std::size_t(row)]->thumbnail : QPixmap();
}

// to is an insertion point in the current order, 0..count. Moving row 1 to point 4 puts it at
// index 3. On success the order is written to the set file first, and the rows move only after the
// write succeeded, so a failed write leaves the model as it was. problem, when given, receives the
// reason for a failure.
bool SetListModel::MoveStage(int from, int to, QString* problem) {
    const int count = rowCount();
    if (from < 0 || from >= count || to < 0 || to > count)
        return false;
    if (to == from || to == from + 1)
        return true; // it stays where it is
    // problem is set to the first error among the file's diagnostics, or a general text if none is
    // listed as an error.
    if (set_.Broken()) {
        // Its order would not be read: the set is in natural order until
        // the file is mended.
        if (problem) {
            *problem = QStringLiteral("%1 has an error").arg(SetFileName);
            for (const SetDiagnostic& d : set_.file.diagnostics)
                if (d.severity == SetDiagnostic::Severity::Error) {
                    *problem = d.Text(SetFileName);
                    break;
                }
        }
        return false;
    }
    // Removing the row first shifts the later points down by one, hence to - 1 when moving down.
    const int at = to > from ? to - 1 : to;
    QStringList order = set_.stages;
    order.move(from, at);
    // Names the file lists that are not in the folder now (a stage on
    // another branch) stay listed, after the others.
    QStringList written = order;
    for (const QString& name : set_.file.order)
        if (!written.contains(name))
            written << name;
    if (!WriteSetOrder(set_.folder, written, problem))
        return false;
    beginMoveRows({}, from, from, {}, to);
    std::unique_ptr<Row> moved = std::move(rows_[std::size_t(from)]);
    rows_.erase(rows_.begin() + from);
    rows_.insert(rows_.begin() + at, std::move(moved));
    // The open row follows the moved one. Rows between the old and new places shift by one: with
    // open row 2, moving 1 to point 4 makes the open row 1.
    if (openRow_ == from)
        openRow_ = at;
    else if (from < openRow_ && openRow_ <= at)
        --openRow_;
    else if (at <= openRow_ && openRow_ < from)
        ++openRow_;
    set_.stages = order;
    set_.file.order = written;
    // After the write, the set file exists in the folder, so setFile points at it.
    set_.setFile = set_.PathOf(SetFileName);
    endMoveRows();
    Judge(); // the rising rule follows the order
    emit FiguresChanged();
    return true;
}

// Rows can be dragged but not dropped onto; drops go to the root, between rows.
Qt::ItemFlags SetListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::ItemIsDropEnabled; // between rows, or below the last
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

Qt::DropActions SetListModel::supportedDragActions() const {
    return Qt::MoveAction;
}

Qt::DropActions SetListModel::supportedDropActions() const {
    return Qt::MoveAction;
}

QStringList SetListModel::mimeTypes() const {
    return {RowMimeType};
}

// Only the first index's row is carried, along with the folder, so DraggedRow can refuse a row
// from another set.
QMimeData* SetListModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty() || !indexes.front().isValid())
        return nullptr;
    auto* data = new QMimeData;
    data->setData(
        RowMimeType,
        (set_.folder + QLatin1Char('\n') + QString::number(indexes.front().row())).toUtf8());
    return data;
}

int SetListModel::DraggedRow(const QMimeData* data) const {
    if (!data || !data->hasFormat(RowMimeType))
        return -1;
    // From another window perhaps: taken only for this folder and a row it has.
    const QStringList lines = QString::fromUtf8(data->data(RowMimeType)).split(QLatin1Char('\n'));
    bool number = false;
    const int row = lines.size() == 2 ? lines[1].toInt(&number) : -1;
    // Anything but exactly two lines, a number and this folder gives -1.
    return number && lines[0] == set_.folder && row >= 0 && row < rowCount() ? row : -1;
}

bool SetListModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                   const QModelIndex&) const {
    return action == Qt::MoveAction && DraggedRow(data) >= 0;
}

bool SetListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                const QModelIndex& parent) {
    const int from = DraggedRow(data);
    if (action != Qt::MoveAction || from < 0)
        return false;
    // On a row: before it. Below the last row: after it.
    const int to = parent.isValid() ? parent.row() : row < 0 ? rowCount() : row;
    QString problem;
    if (MoveStage(from, to, &problem))
        return true;
    // A move refused without a reason (a bad index) emits nothing.
    if (!problem.isEmpty())
        emit OrderNotWritten(problem);
    return false;
}

int SetListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int SetListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SetListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case StageColumn:
        return tr("ステージ");
    case ExpertShare:
        return PlayerCaption(std::string(ListExpertKey)) + tr(" クリア率");
    case ExpertMedian:
        return PlayerCaption(std::string(ListExpertKey)) + tr(" 中央値");
    case CasualShare:
        return PlayerCaption(std::string(ListCasualKey)) + tr(" クリア率");
    case CasualMedian:
        return PlayerCaption(std::string(ListCasualKey)) + tr(" 中央値");
    case TargetsColumn:
        return tr("目標");
    case MarksColumn:
        return tr("注意");
    default:
        return {};
    }
}

QVariant SetListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = *rows_[std::size_t(index.row())];
    const int column = index.column();
    // The open row's background and bold font apply to every column.
    if (role == Qt::BackgroundRole)
        return index.row() == openRow_ ? QVariant(QBrush(OpenRowColor)) : QVariant();
    if (role == Qt::FontRole && index.row() == openRow_) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::DecorationRole && column == StageColumn)
        return row.thumbnail;
    if (role == Qt::ToolTipRole) {
        if (column == StageColumn)
            return set_.PathOf(row.name);
        if (column == MarksColumn && !row.markTip.isEmpty())
            return row.markTip;
        return {};
    }
    // The marks column is always red; its text is empty when the row has no marks.
    if (role == Qt::ForegroundRole && column == MarksColumn)
        return QBrush(ListMarkColor);
    if (role == Qt::TextAlignmentRole && column >= ExpertShare && column <= CasualMedian)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};

    switch (column) {
    case StageColumn:
        return row.missing ? row.name + tr("（ファイルがありません）") : row.name;
    case ExpertShare:
    case ExpertMedian:
    case CasualShare:
    case CasualMedian: {
        if (row.unreadable)
            return tr("読めません");
        // A request with nothing to play shows a dash, not waiting dots.
        if (row.request && row.request->NothingToPlay())
            return QStringLiteral("—");
        const bool expert = column == ExpertShare || column == ExpertMedian;
        const PlayerFigures* figures = Figures(row, expert ? ListExpertKey : ListCasualKey);
        if (!figures)
            return QStringLiteral("…");
        const QStringList texts = AnalysisWindow::FigureTexts(figures->summary);
        // Of FigureTexts' list, the first text is the clear share and the second the median clear
        // time.
        QString text = texts.value(column == ExpertShare || column == CasualShare ? 0 : 1);
        // Figures still sharpening are marked as such.
        if (figures->summary.runs < AnalysisGames)
            text += QStringLiteral("…");
        return text;
    }
    case TargetsColumn: {
        // With a broken set file the targets are not read, and the column stays empty.
        if (set_.Broken())
            return {};
        QStringList texts;
        for (const SetTarget& target : set_.file.targets) {
            if (target.stage != row.name)
                continue;
            QStringList bands;
            if (target.medianSeconds)
                bands << ListBand(*target.medianSeconds, ListClock);
            if (target.clearShare)
                bands << ListBand(*target.clearShare, ListPercent);
            // One line per target of this stage: the player's name, then its median band and
            // clear-share band, joined with "・".
            texts << PlayerCaption(target.player) + QLatin1Char(' ') + bands.join(tr("・"));
        }
        return texts.join(QLatin1Char('\n'));
    }
    case MarksColumn: {
        QStringList marks;
        if (row.missesTarget)
            marks << tr("✕ 目標");
        if (row.breaksRising)
            marks << tr("✕ 上昇");
        return marks.join(QLatin1Char(' '));
    }
    default:
        return {};
    }
}

} // namespace dovrane
