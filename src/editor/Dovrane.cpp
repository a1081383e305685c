#include "Dovrane.h"

#include "Canvas.h"
#include "Fonts.h"
#include "FormControls.h"
#include "InterfaceLanguage.h"
#include "MenuItem.h"
#include "Messages.h"
#include "Module1.h"
#include "OptionDialog1.h"
#include "PlaySettingsDialog.h"
#include "Recovery.h"
#include "SetWindow.h"
#include "StageDocument.h"
#include "StageFileWatch.h"
#include "WindowPlaces.h"
#include "Workspace.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QMenuBar>
#include <QScrollArea>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace dovrane {

namespace {
const char* const HintText = QT_TRANSLATE_NOOP(
    "dovrane::Dovrane", "マウス左クリックでブロック配置　マウス右クリックでブロック消去");
constexpr std::int32_t HintColor = 0x0000FFFF; // yellow
} // namespace

Dovrane::Dovrane(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Dovrane"));
    setWindowTitle(QStringLiteral("Dovrane"));
    setCursor(Qt::ArrowCursor);
    setAcceptDrops(true); // a stage file dropped on the window opens

    auto* client = new QWidget(this);
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);
    client_ = client;
    // Above 1x the canvas and the hint follow the client area's size.
    client->installEventFilter(this);

    Picture1 = new Canvas(QSize(CanvasWidth, CanvasHeight), client);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->move(CanvasLeft, CanvasTop);
    Picture1->SetBackColor(CanvasBackColor);
    connect(Picture1, &Canvas::ZoomWheel, this, &Dovrane::WheelZoom);
    // Above 1x the keyboard's cell scrolls into sight with the cells around
    // it, so that the next key's cell shows too.
    connect(Picture1, &Canvas::CursorShownAt, this, [this](const QRect& area) {
        if (view_ && view_->widget() == Picture1)
            view_->ensureVisible(area.center().x(), area.center().y(), area.width() * 3 / 2,
                                 area.height() * 3 / 2);
    });

    workspace_ = new Workspace(*this, *Picture1);
    stage_ = &workspace_->Document();
    recovery_ = &workspace_->RecoveryCopies();
    connect(workspace_, &Workspace::CanvasChanged, this, &Dovrane::ScheduleRedraw);
    connect(workspace_, &Workspace::SelectionChanged, this, &Dovrane::SelectionChanged);
    // A stage chosen in the stage list opens as a chosen name does.
    connect(workspace_, &Workspace::OpenAsked, this,
            [this](const QString& path) { OpenStage(path); });
    connect(workspace_, &Workspace::HeatMapChanged, this,
            [this](bool shown) { heatMap->SetChecked(shown ? -1 : 0); });
    // Another program's write to the stage's file is read again, or asked
    // about once the editor is active.
    connect(&workspace_->FileWatch(), &StageFileWatch::ChangedOutside, this,
            &Dovrane::FileChangedOutside);
    const auto askWhenDue = [this] {
        if (outsideChangeDue_)
            QMetaObject::invokeMethod(this, &Dovrane::AskAboutOutsideChange, Qt::QueuedConnection);
    };
    connect(qApp, &QGuiApplication::focusWindowChanged, this, askWhenDue);
    connect(qApp, &QApplication::focusChanged, this, askWhenDue);
    connect(recovery_, &Recovery::Problem, this, [this](const QString& message) {
        ShowMessageLater(this, QMessageBox::Warning, message);
    });

    Label1 = new FormLabel(client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(MakeFont(ProportionalGothic, 8.25));
    Label1->SetForeColor(HintColor);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The hint gets the height its font needs within the client area, so
    // that the text is not cut off.
    const int hintHeight = std::min(Label1->fontMetrics().height() + 1, HintHeight);
    Label1->setGeometry(HintLeft, HintTop, HintWidth, hintHeight);

    BuildMenus();

    // The client area below the menu bar stands at (213, 179) on the screen.
    const int menuHeight = menuBar()->sizeHint().height();
    setGeometry(ClientLeft, ClientTop - menuHeight, ClientWidth, ClientHeight + menuHeight);
    places_ = new WindowPlaces(*this, *Picture1);
    workspace_->PlaceWindowsWith(*places_);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(RedrawInterval);
    connect(Timer1, &QTimer::timeout, this, &Dovrane::Timer1_Timer);

    CommonDialog1 = CommonDialog::Create(this);
    // The window, not the canvas, has the keyboard at first, so the canvas
    // shows no cell cursor until it is clicked or reached with Tab.
    setFocus();

    Form_Load();
    Timer1->start();
}

Dovrane::~Dovrane() {
    // The history empties itself when the workspace goes, after this window
    // has stopped being one; the focus moves as the windows go.
    disconnect(&stage_->History(), nullptr, this, nullptr);
    disconnect(qApp, nullptr, this, nullptr);
}

const BrickTable& Dovrane::brickTable() const {
    return stage_->Table();
}

const QString& Dovrane::CurrentPath() const {
    return stage_->CurrentPath();
}

namespace {

// One item of a menu: its object name, caption, keys (the menu shows the
// first) and handler, and where its window keeps it, if it does.
struct MenuEntry {
    const char* name;
    const char* caption;
    QList<QKeySequence> keys;
    std::function<void(Dovrane*)> handler;
    MenuItem* Dovrane::*field = nullptr;
    bool separatorBefore = false;
};

} // namespace

void Dovrane::BuildMenus() {
    const auto key = [](QKeyCombination combination) { return QKeySequence(combination); };
    const auto addMenu = [this](const char* caption, std::initializer_list<MenuEntry> entries) {
        QMenu* menu = menuBar()->addMenu(tr(caption));
        captions_.emplace_back(menu->menuAction(), caption);
        std::vector<MenuItem*> items;
        for (const MenuEntry& entry : entries) {
            if (entry.separatorBefore)
                menu->addSeparator();
            auto* item = new MenuItem(tr(entry.caption), entry.keys, this);
            captions_.emplace_back(item->Action(), entry.caption);
            item->setObjectName(QString::fromLatin1(entry.name));
            // The editor's keys belong to the editor's window, and to the
            // palette's (see ShowPalette) and the stage list's, never to the
            // play window.
            item->Action()->setShortcutContext(Qt::WindowShortcut);
            menu->addAction(item->Action());
            connect(item, &MenuItem::Click, this,
                    [this, handler = entry.handler] { handler(this); });
            if (entry.field)
                this->*entry.field = item;
            items.push_back(item);
        }
        return std::make_pair(menu, items);
    };
    const auto [file, fileItems] = addMenu(
        QT_TR_NOOP("ファイル(&F)"),
        {{"open", QT_TR_NOOP("開く(&O)..."), {key(Qt::CTRL | Qt::Key_O)}, &Dovrane::open_Click},
         {"Superscription",
          QT_TR_NOOP("上書き保存(&S)"),
          {key(Qt::CTRL | Qt::Key_S)},
          &Dovrane::Superscription_Click},
         {"save",
          QT_TR_NOOP("名前を付けて保存(&N)..."),
          {key(Qt::CTRL | Qt::Key_N)},
          &Dovrane::save_Click},
         {"end", QT_TR_NOOP("終了(&X)"), {}, &Dovrane::end_Click}});
    // 最近使ったファイル stands between Save As and Exit, set apart from both.
    QAction* const exit = fileItems.back()->Action();
    file->insertSeparator(exit);
    const char* const recentCaption = QT_TR_NOOP("最近使ったファイル(&R)");
    recentMenu_ = new QMenu(tr(recentCaption), file);
    captions_.emplace_back(recentMenu_->menuAction(), recentCaption);
    recentMenu_->menuAction()->setObjectName(QStringLiteral("recent"));
    recentMenu_->setToolTipsVisible(true); // the folder of each stage
    file->insertMenu(exit, recentMenu_);
    file->insertSeparator(exit);
    // The list may have changed in another editor meanwhile.
    connect(file, &QMenu::aboutToShow, this, &Dovrane::FillRecentMenu);
    FillRecentMenu();
    QMenu* const view =
        addMenu(
            QT_TR_NOOP("表示(&V)"),
            {{"grid",
              QT_TR_NOOP("グリッド(&W)"),
              {key(Qt::CTRL | Qt::Key_W)},
              &Dovrane::grid_Click,
              &Dovrane::grid},
             {"showHardness",
              QT_TR_NOOP("硬さを表示(&H)"),
              {key(Qt::CTRL | Qt::Key_H)},
              &Dovrane::showHardness_Click,
              &Dovrane::showHardness},
             // Ctrl+= and Ctrl+; reach 拡大 where + needs Shift.
             {"zoomIn",
              QT_TR_NOOP("拡大(&Z)"),
              {key(Qt::CTRL | Qt::Key_Plus), key(Qt::CTRL | Qt::Key_Equal),
               key(Qt::CTRL | Qt::Key_Semicolon)},
              &Dovrane::zoomIn_Click,
              &Dovrane::zoomIn,
              true},
             {"zoomOut",
              QT_TR_NOOP("縮小(&O)"),
              {key(Qt::CTRL | Qt::Key_Minus)},
              &Dovrane::zoomOut_Click,
              &Dovrane::zoomOut},
             {"actualSize",
              QT_TR_NOOP("等倍(&1)"),
              {key(Qt::CTRL | Qt::Key_0)},
              &Dovrane::actualSize_Click},
             {"play",
              QT_TR_NOOP("試遊(&P)"),
              {key(Qt::Key_F5)},
              &Dovrane::play_Click,
              nullptr,
              true},
             {"playSettings", QT_TR_NOOP("試遊の設定(&S)..."), {}, &Dovrane::playSettings_Click},
             {"analysis",
              QT_TR_NOOP("難易度を分析(&A)"),
              {key(Qt::Key_F6)},
              &Dovrane::analysis_Click,
              nullptr,
              true},
             {"heatMap",
              QT_TR_NOOP("ヒートマップ(&T)"),
              {key(Qt::CTRL | Qt::Key_T)},
              &Dovrane::heatMap_Click,
              &Dovrane::heatMap},
             {"stageList",
              QT_TR_NOOP("ステージ一覧(&L)"),
              {key(Qt::Key_F7)},
              &Dovrane::stageList_Click,
              &Dovrane::stageList,
              true},
             {"nextStage",
              QT_TR_NOOP("次のステージ(&N)"),
              {key(Qt::CTRL | Qt::Key_PageDown)},
              &Dovrane::nextStage_Click,
              &Dovrane::nextStage},
             {"previousStage",
              QT_TR_NOOP("前のステージ(&B)"),
              {key(Qt::CTRL | Qt::Key_PageUp)},
              &Dovrane::previousStage_Click,
              &Dovrane::previousStage}})
            .first;
    AddLanguageMenu(*view);
    // Undo and redo, then the selection's commands, come after the specified
    // items, which keep their places.
    QMenu* edit =
        addMenu(QT_TR_NOOP("編集(&D)"),
                {{"colorDialog",
                  QT_TR_NOOP("色の設定(&C)"),
                  {key(Qt::CTRL | Qt::Key_C)},
                  &Dovrane::colorDialog_Click,
                  &Dovrane::colorDialog},
                 {"Alldelate",
                  QT_TR_NOOP("全消去(&M)"),
                  {key(Qt::SHIFT | Qt::Key_Delete)},
                  &Dovrane::Alldelate_Click},
                 {"undo",
                  QT_TR_NOOP("元に戻す(&U)"),
                  {key(Qt::CTRL | Qt::Key_Z)},
                  &Dovrane::undo_Click,
                  &Dovrane::undo,
                  true},
                 {"redo",
                  QT_TR_NOOP("やり直し(&R)"),
                  {key(Qt::CTRL | Qt::Key_Y), key(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
                  &Dovrane::redo_Click,
                  &Dovrane::redo},
                 {"cut",
                  QT_TR_NOOP("切り取り(&T)"),
                  {key(Qt::CTRL | Qt::Key_X)},
                  &Dovrane::cut_Click,
                  &Dovrane::cut,
                  true},
                 {"copy",
                  QT_TR_NOOP("コピー(&Y)"),
                  {key(Qt::CTRL | Qt::Key_Insert)},
                  &Dovrane::copy_Click,
                  &Dovrane::copy},
                 {"paste",
                  QT_TR_NOOP("貼り付け(&P)"),
                  {key(Qt::CTRL | Qt::Key_V), key(Qt::SHIFT | Qt::Key_Insert)},
                  &Dovrane::paste_Click},
                 {"erase",
                  QT_TR_NOOP("削除(&E)"),
                  {key(Qt::Key_Delete)},
                  &Dovrane::erase_Click,
                  &Dovrane::erase},
                 {"flipHorizontal",
                  QT_TR_NOOP("左右反転(&H)"),
                  {},
                  &Dovrane::flipHorizontal_Click,
                  nullptr,
                  true},
                 {"flipVertical", QT_TR_NOOP("上下反転(&V)"), {}, &Dovrane::flipVertical_Click}})
            .first;
    const auto tool = [](int index) { return [index](Dovrane* w) { w->Tool_Click(index); }; };
    const std::vector<MenuItem*> tools =
        addMenu(
            QT_TR_NOOP("ツール(&T)"),
            {{"pen", QT_TR_NOOP("ペン(&P)"), {key(Qt::Key_B)}, tool(PenIndex)},
             {"line", QT_TR_NOOP("直線(&L)"), {key(Qt::Key_L)}, tool(LineIndex)},
             {"rectangle", QT_TR_NOOP("四角形(&R)"), {key(Qt::Key_R)}, tool(RectangleIndex)},
             {"frame", QT_TR_NOOP("四角形の枠(&O)"), {key(Qt::Key_O)}, tool(FrameIndex)},
             {"fill", QT_TR_NOOP("塗りつぶし(&F)"), {key(Qt::Key_F)}, tool(FillIndex)},
             {"select", QT_TR_NOOP("範囲選択(&S)"), {key(Qt::Key_S)}, tool(SelectIndex)},
             {"eyedropper", QT_TR_NOOP("スポイト(&I)"), {key(Qt::Key_I)}, tool(EyedropperIndex)},
             {"mirror",
              QT_TR_NOOP("左右対称(&M)"),
              {key(Qt::Key_M)},
              &Dovrane::mirror_Click,
              &Dovrane::mirror,
              true}})
            .second;
    std::copy_n(tools.begin(), ToolCount, toolItems_.begin());
    toolItems_[PenIndex]->SetChecked(-1);

    // The history's items tell the step they take back or bring back.
    edit->setToolTipsVisible(true);
    QUndoStack& history = stage_->History();
    undo->Action()->setEnabled(history.canUndo());
    redo->Action()->setEnabled(history.canRedo());
    connect(&history, &QUndoStack::canUndoChanged, undo->Action(), &QAction::setEnabled);
    connect(&history, &QUndoStack::canRedoChanged, redo->Action(), &QAction::setEnabled);
    connect(&history, &QUndoStack::undoTextChanged, this, &Dovrane::TellSteps);
    connect(&history, &QUndoStack::redoTextChanged, this, &Dovrane::TellSteps);
    // Ctrl+C copies while there is a selection, and opens the palette, as
    // the key of 色の設定, while there is none. The menu item itself always
    // opens the palette.
    colorDialog->Action()->installEventFilter(this);
    SelectionChanged();
    zoomOut->Action()->setEnabled(false); // at 1x
}

void Dovrane::Form_Load() {
    // The stage starts empty and without a file: a new document holds 481
    // zeroed slots and an empty CurrentPath, and no step to undo.
    Module1::SetBrush({0x00FFFFFF, Module1::CurrentHardness});
    ShowPalette();
    Label1->setText(tr(HintText));
}

void Dovrane::TellSteps() {
    // A step keeps the name it was given when it was made, in the language
    // of that moment.
    const QUndoStack& history = stage_->History();
    const QString undone = history.undoText();
    const QString redone = history.redoText();
    undo->Action()->setToolTip(undone.isEmpty() ? QString() : tr("元に戻す: %1").arg(undone));
    redo->Action()->setToolTip(redone.isEmpty() ? QString() : tr("やり直し: %1").arg(redone));
}

void Dovrane::AddLanguageMenu(QMenu& view) {
    view.addSeparator();
    const char* const caption = QT_TR_NOOP("言語 (Language)(&G)");
    QMenu* menu = view.addMenu(tr(caption));
    menu->menuAction()->setObjectName(QStringLiteral("language"));
    captions_.emplace_back(menu->menuAction(), caption);
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    // Each language is named in itself, so that a person who reads only one
    // of them finds their own.
    const auto add = [&](const char* name, const QString& text, Language language) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        action->setChecked(CurrentLanguage() == language);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [language] { ChooseLanguage(language); });
        return action;
    };
    japanese_ = add("japanese", QStringLiteral("日本語(&J)"), Language::Japanese);
    english_ = add("english", QStringLiteral("&English"), Language::English);
}

void Dovrane::Retranslate() {
    for (const auto& [action, source] : captions_)
        action->setText(tr(source));
    Label1->setText(tr(HintText));
    TellSteps();
    FillRecentMenu();
    japanese_->setChecked(CurrentLanguage() == Language::Japanese);
    english_->setChecked(CurrentLanguage() == Language::English);
}

void Dovrane::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QMainWindow::changeEvent(event);
}

void Dovrane::ScheduleRedraw() {
    redrawDue_ = true;
    if (!Timer1->isActive())
        Timer1->start();
}

void Dovrane::Timer1_Timer() {
    // Painting the grid and the bricks again over an image that already shows
    // them changes no pixel, so a tick with nothing new does nothing, and the
    // timer sleeps until the next change asks for a redraw.
    if (!redrawDue_) {
        Timer1->stop();
        return;
    }
    redrawDue_ = false;

    const Canvas::UpdateBatch batch(*Picture1);
    RenderOptions options;
    options.grid = grid->Checked() == -1;
    options.hardness = showHardness->Checked() == -1;
    // A brick and the digits of its hardness are compared as the picture
    // they make together: filled one after the other, each would differ from
    // what the other left, and every brick would be written again each tick.
    std::vector<Canvas::Box> brick;
    ForEachStageBox(stage_->Table(), options, [this, &brick](const StageBox& box) {
        if (!box.onBrick && !brick.empty()) {
            Picture1->FillBoxes(brick);
            brick.clear();
        }
        brick.push_back(Canvas::Box{box.x1, box.y1, box.x2, box.y2, box.color});
    });
    Picture1->FillBoxes(brick);
}

void Dovrane::ToggleOverlay(MenuItem& item) {
    // On, the next tick paints it over what is there; off, the canvas is
    // cleared and the next tick paints the rest again.
    if (item.Checked() == 0) {
        item.SetChecked(-1);
    } else {
        item.SetChecked(0);
        Picture1->Clear();
    }
    ScheduleRedraw();
}

void Dovrane::grid_Click() {
    ToggleOverlay(*grid);
}

void Dovrane::showHardness_Click() {
    ToggleOverlay(*showHardness);
}

void Dovrane::Alldelate_Click() {
    stage_->ClearAll(); // clears the canvas through StageChanged
}

void Dovrane::undo_Click() {
    stage_->Undo();
}

void Dovrane::redo_Click() {
    stage_->Redo();
}

void Dovrane::end_Click() {
    if (close())
        QCoreApplication::quit();
}

void Dovrane::colorDialog_Click() {
    if (Module1::PaletteOpen != 0)
        return;
    ShowPalette();
}

void Dovrane::ShowPalette() {
    OptionDialog1* palette = OpenPaletteWindow(this);
    places_->AddPalette(*palette);
    // The editor's keys act on the editor also while the palette is the
    // active window, as after a click on a swatch. Qt still holds them back
    // while a modal dialog is open.
    for (const MenuItem* item : findChildren<MenuItem*>(Qt::FindDirectChildrenOnly))
        palette->addAction(item->Action());
}

void Dovrane::play_Click() {
    workspace_->Play();
}

void Dovrane::playSettings_Click() {
    PlaySettingsDialog dialog(this, stage_->CurrentPath());
    if (dialog.exec() == QDialog::Accepted)
        workspace_->PlayRulesChanged();
}

void Dovrane::analysis_Click() {
    workspace_->ShowAnalysis();
}

void Dovrane::heatMap_Click() {
    workspace_->SetHeatMapShown(!workspace_->HeatMapShown());
}

void Dovrane::stageList_Click() {
    workspace_->ShowStageList();
    // The editor's keys act on the editor from the list too, as from the
    // palette: Ctrl+PageDown on a row just clicked, or Ctrl+Z.
    if (QWidget* list = workspace_->StageListShown())
        for (const MenuItem* item : findChildren<MenuItem*>(Qt::FindDirectChildrenOnly))
            list->addAction(item->Action());
}

void Dovrane::nextStage_Click() {
    StepThroughSet(1);
}

void Dovrane::previousStage_Click() {
    StepThroughSet(-1);
}

void Dovrane::closeEvent(QCloseEvent* event) {
    if (!MayClose()) {
        event->ignore();
        return;
    }
    // The palette, play and difficulty windows this window owns close with it.
    for (OptionDialog1* palette : findChildren<OptionDialog1*>(Qt::FindDirectChildrenOnly))
        palette->close();
    workspace_->CloseWindows();
    Timer1->stop();
    event->accept();
}

} // namespace dovrane
