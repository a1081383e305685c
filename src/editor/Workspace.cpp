/*
 * Builds the editor's stage machinery and the windows that open beside it, and passes changes
 * between them. The constructor makes the document, recovery, analysis service, file watch and
 * editing controller, starting with the pen. It also hooks the canvas's tool tips and underlay to
 * the document and the heat map. Table changes clear the canvas when the stage is replaced and
 * pass the stage to the visible difficulty and stage-list windows. The play, difficulty and
 * stage-list windows are each made on first request, handed to places_ for placing, and reused
 * after that.
 */
#include "Workspace.h"

#include "AnalysisService.h"
#include "AnalysisWindow.h"
#include "Canvas.h"
#include "ColorRamp.h"
#include "Colors.h"
#include "EditingController.h"
#include "Module1.h"
#include "PenTool.h"
#include "PlayWindow.h"
#include "Recovery.h"
#include "SelectionTool.h"
#include "SetWindow.h"
#include "ShapeTools.h"
#include "StageFileWatch.h"
#include "WindowPlaces.h"

#include <QPainter>
#include <QWidget>

namespace dovrane {

namespace {

// Pen leaves the switch and gets the pen made at the end, which also covers any value outside the
// enum.
std::unique_ptr<Tool> MakeTool(ToolKind kind) {
    switch (kind) {
    case ToolKind::Line:
        return std::make_unique<ShapeTool>(ShapeTool::Shape::Line);
    case ToolKind::Rectangle:
        return std::make_unique<ShapeTool>(ShapeTool::Shape::Rectangle);
    case ToolKind::Border:
        return std::make_unique<ShapeTool>(ShapeTool::Shape::Border);
    case ToolKind::Fill:
        return std::make_unique<FillTool>();
    case ToolKind::Select:
        return std::make_unique<SelectionTool>();
    case ToolKind::Eyedropper:
        return std::make_unique<EyedropperTool>();
    case ToolKind::Pen:
        break;
    }
    return std::make_unique<PenTool>();
}

} // namespace

Workspace::Workspace(QWidget& editor, Canvas& canvas)
    : QObject(&editor), editor_(editor), canvas_(canvas) {
    setObjectName(QStringLiteral("Workspace"));
    document_ = new StageDocument(this);
    connect(document_, &StageDocument::TableChanged, this, &Workspace::StageChanged);
    // A Save As names another file without changing the table.
    connect(document_, &StageDocument::ModifiedChanged, this, &Workspace::FollowInStageList);
    recovery_ = std::make_unique<Recovery>(*document_);
    analysis_ = new AnalysisService(this);
    fileWatch_ = new StageFileWatch(*document_, this);

    // Starts with the pen. The controller reads the brush through Module1::CurrentBrush each time
    // it needs it.
    editing_ = new EditingController(*document_, canvas_, &Module1::CurrentBrush,
                                     MakeTool(ToolKind::Pen), this);
    connect(editing_, &EditingController::CanvasPainted, this, &Workspace::CanvasChanged);
    // The eyedropper and Ctrl+click set the brush as the palette does; an
    // open palette shows it.
    connect(editing_, &EditingController::BrushPicked, this, &Module1::SetBrush);
    connect(editing_, &EditingController::SelectionChanged, this, &Workspace::SelectionChanged);

    canvas_.SetToolTipSource([this](int x, int y) { return BrickToolTip(x, y); });
    // The heat map is painted under the canvas's own drawing and returns at once when not shown.
    canvas_.SetUnderlay([this](QPainter& painter) { PaintHeatMap(painter); });
}

Workspace::~Workspace() = default;

void Workspace::StageChanged(StageDocument::Change how) {
    // Undone edits and a new stage leave boxes on the canvas that no slot
    // paints any more: start again from the table, as Clear All does.
    if (how == StageDocument::Change::Replaced)
        canvas_.Clear();
    emit CanvasChanged();
    // Every change of the stage, an edit, undo, Open or Clear All, restarts
    // the difficulty window's games after its short pause.
    if (analysisWindow_ && analysisWindow_->isVisible())
        analysisWindow_->SetStage(document_->Table(), document_->CurrentPath());
    FollowInStageList();
}

void Workspace::FollowInStageList() {
    if (setWindow_ && setWindow_->isVisible())
        setWindow_->SetOpenStage(document_->Table(), document_->CurrentPath());
}

void Workspace::SetTool(ToolKind kind) {
    std::unique_ptr<Tool> tool = MakeTool(kind);
    // The raw pointer is handed out by Selection() only while Select is the active kind.
    if (kind == ToolKind::Select)
        selection_ = static_cast<SelectionTool*>(tool.get());
    editing_->SetTool(std::move(tool));
}

ToolKind Workspace::ActiveTool() const {
    return editing_->ActiveTool();
}

SelectionTool* Workspace::Selection() const {
    return editing_->ActiveTool() == ToolKind::Select ? selection_ : nullptr;
}

void Workspace::SetMirror(bool on) {
    editing_->SetMirror(on);
}

QString Workspace::BrickToolTip(int x, int y) const {
    const BrickTable& table = document_->Table();
    // A negative index means no brick under the pointer, which gives no tip at all.
    const int k = BrickAt(table, x, y);
    if (k < 0)
        return {};
    const Brick& b = table[static_cast<std::size_t>(k)];
    // The cell under the pointer, counted from 1 as a person counts.
    const int cell = CellIndex(x, y);
    const QString where =
        cell < 0 ? QString()
                 : tr("　列 %1　行 %2")
                       .arg(QString::number(ColumnOf(cell) + 1), QString::number(RowOf(cell) + 1));
    // Hardness, colour, position, the optional column and row, then width×height.
    return tr("硬さ %1　色 %2　位置 (%3, %4)%5　大きさ %6×%7")
        .arg(QString::number(b.Hardness), ColorName(b.Color), QString::number(b.X),
             QString::number(b.Y), where, QString::number(b.Width), QString::number(b.Height));
}

void Workspace::PlaceWindow(QWidget& window, const QString& key,
                            const QList<QSize>& otherSizes) const {
    // Without places_, the window shows wherever Qt puts it.
    if (places_)
        places_->AddBeside(window, key, otherSizes);
}

void Workspace::Play() {
    // A second Play restarts the window that is already open instead of making another.
    if (playWindow_) {
        playWindow_->Restart();
    } else {
        // The callbacks read the document when they are called, so the play window gets the
        // current table and path, not a copy taken now.
        playWindow_ = new PlayWindow(
            &editor_, [this] { return document_->Table(); },
            [this] { return document_->CurrentPath(); });
        PlaceWindow(*playWindow_, QStringLiteral("play"));
    }
    playWindow_->show();
    playWindow_->raise();
    playWindow_->activateWindow();
}

PlayWindow* Workspace::PlayWindowShown() const {
    return playWindow_;
}

void Workspace::ShowAnalysis() {
    if (!analysisWindow_) {
        analysisWindow_ = new AnalysisWindow(&editor_, *analysis_);
        connect(analysisWindow_, &AnalysisWindow::HeatMapChanged, this, [this] {
            canvas_.update();
            emit HeatMapChanged(HeatMapShown());
        });
        // Placed once it shows its texts, at the size it keeps.
        analysisWindow_->SetStageNow(document_->Table(), document_->CurrentPath());
        analysisWindow_->adjustSize();
        PlaceWindow(*analysisWindow_, QStringLiteral("analysis"));
    } else if (!analysisWindow_->isVisible()) {
        analysisWindow_->SetStageNow(document_->Table(), document_->CurrentPath());
    }
    analysisWindow_->show();
    analysisWindow_->raise();
}

AnalysisWindow* Workspace::AnalysisWindowShown() const {
    return analysisWindow_;
}

void Workspace::ShowStageList() {
    // On first creation the window gets the stage before it is placed, so that it is placed at its
    // filled size.
    const bool first = !setWindow_;
    if (first) {
        setWindow_ = new SetWindow(&editor_, *analysis_);
        connect(setWindow_, &SetWindow::OpenRequested, this, &Workspace::OpenAsked);
    }
    if (!setWindow_->isVisible())
        setWindow_->SetOpenStage(document_->Table(), document_->CurrentPath());
    if (first)
        PlaceWindow(*setWindow_, QStringLiteral("stages"), SetWindow::OtherSizes());
    setWindow_->show();
    setWindow_->raise();
}

SetWindow* Workspace::StageListShown() const {
    return setWindow_;
}

void Workspace::SetHeatMapShown(bool shown) {
    // Makes sure the window exists and is shown, since the heat map is drawn only while it is
    // visible.
    ShowAnalysis();
    analysisWindow_->SetHeatMapShown(shown);
}

bool Workspace::HeatMapShown() const {
    return analysisWindow_ && analysisWindow_->HeatMapShown();
}

void Workspace::PlayRulesChanged() {
    // The difficulty figures are measured with these rules too.
    if (analysisWindow_ && analysisWindow_->isVisible())
        analysisWindow_->SetStageNow(document_->Table(), document_->CurrentPath());
    // And so are the stage list's.
    if (setWindow_ && setWindow_->isVisible())
        setWindow_->RulesChanged();
}

void Workspace::CloseWindows() {
    if (playWindow_)
        playWindow_->close();
    if (analysisWindow_)
        analysisWindow_->close(); // stops its games
    if (setWindow_)
        setWindow_->close();
}

void Workspace::PaintHeatMap(QPainter& painter) const {
    if (!analysisWindow_ || !analysisWindow_->isVisible() || !analysisWindow_->HeatMapShown())
        return;
    const std::vector<float>& heat = analysis_->Heat();
    const BrickTable& table = document_->Table();
    // Bounded by both sizes, so a heat list shorter or longer than the table is never read past
    // its end. Empty slots and negative heat are skipped.
    for (std::size_t slot = 0; slot < table.size() && slot < heat.size(); ++slot) {
        if (table[slot].Hardness == 0 || heat[slot] < 0)
            continue;
        // Clipped to the canvas; the right and bottom edges are exclusive, so width is right minus
        // left.
        const PixelBox b = ClipBox(BoxOf(table[slot]), PixelBox{0, 0, CanvasWidth, CanvasHeight});
        const QRect box(b.left, b.top, b.right - b.left, b.bottom - b.top);
        if (!box.isEmpty())
            painter.fillRect(box, CanvasHeatRamp.At(heat[slot]));
    }
}

} // namespace dovrane
