#include "Dovrane.h"

#include "Canvas.h"
#include "Fonts.h"
#include "FormControls.h"
#include "MenuItem.h"
#include "Module1.h"
#include "OptionDialog1.h"
#include "PlayWindow.h"
#include "Stroke.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace dovrane {

namespace {
const QString HintText =
    QStringLiteral("マウス左クリックでブロック配置　マウス右クリックでブロック消去");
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

    Picture1 = new Canvas(QSize(CanvasWidth, CanvasHeight), client);
    Picture1->move(4, 8);
    Picture1->SetBackColor(CanvasBackColor);
    connect(Picture1, &Canvas::MouseDown, this, &Dovrane::Picture1_MouseDown);
    connect(Picture1, &Canvas::MouseMove, this, &Dovrane::Picture1_MouseMove);
    connect(Picture1, &Canvas::MouseUp, this, &Dovrane::Picture1_MouseUp);
    connect(Picture1, &Canvas::KeyDown, this, &Dovrane::Picture1_KeyDown);
    connect(Picture1, &Canvas::KeyUp, this, &Dovrane::Picture1_KeyUp);
    Picture1->SetToolTipSource([this](int x, int y) { return BrickToolTip(x, y); });
    MoveCursor(0);

    Stage = new StageDocument(this);
    connect(Stage, &StageDocument::TableChanged, this,
            [this](const std::vector<int>&, StageDocument::Change how) { StageChanged(how); });

    Label1 = new FormLabel(client);
    Label1->setFont(MakeFont(ProportionalGothic, 8.25));
    Label1->SetForeColor(HintColor);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The hint sits 416 px down a 429 px client area; it gets the height its
    // font needs within that, so the text is not cut off.
    const int hintHeight = std::min(Label1->fontMetrics().height() + 1, ClientHeight - 416);
    Label1->setGeometry(16, 416, 337, hintHeight);

    BuildMenus();

    // The client area below the menu bar stands at (213, 179) on the screen.
    const int menuHeight = menuBar()->sizeHint().height();
    setGeometry(ClientLeft, ClientTop - menuHeight, ClientWidth, ClientHeight + menuHeight);

    Timer1 = new QTimer(this);
    Timer1->setInterval(RedrawInterval);
    connect(Timer1, &QTimer::timeout, this, &Dovrane::Timer1_Timer);

    CommonDialog1 = CommonDialog::Create(this);
    // The window, not the canvas, has the keyboard at first, so the canvas
    // shows no cell cursor until it is clicked or reached with Tab.
    setFocus();

    Form_Load();
    Timer1->start();
}

Dovrane::~Dovrane() = default;

void Dovrane::BuildMenus() {
    // shortcut: one key sequence, or a list of them of which the menu shows the first.
    auto item = [this](QMenu* parentMenu, MenuItem*& field, const QString& caption,
                       const auto& shortcut, void (Dovrane::*handler)()) {
        field = new MenuItem(caption, shortcut, this);
        parentMenu->addAction(field->Action());
        connect(field, &MenuItem::Click, this, handler);
    };
    menu = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    item(menu, open, QStringLiteral("開く(&O)..."), QKeySequence(Qt::CTRL | Qt::Key_O),
         &Dovrane::open_Click);
    item(menu, Superscription, QStringLiteral("上書き保存(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S),
         &Dovrane::Superscription_Click);
    item(menu, save, QStringLiteral("名前を付けて保存(&N)..."), QKeySequence(Qt::CTRL | Qt::Key_N),
         &Dovrane::save_Click);
    item(menu, end, QStringLiteral("終了(&X)"), QKeySequence(), &Dovrane::end_Click);
    edit = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    item(edit, grid, QStringLiteral("グリッド(&W)"), QKeySequence(Qt::CTRL | Qt::Key_W),
         &Dovrane::grid_Click);
    item(edit, showHardness, QStringLiteral("硬さを表示(&H)"), QKeySequence(Qt::CTRL | Qt::Key_H),
         &Dovrane::showHardness_Click);
    edit->addSeparator();
    item(edit, play, QStringLiteral("試遊(&P)"), QKeySequence(Qt::Key_F5), &Dovrane::play_Click);
    editor = menuBar()->addMenu(QStringLiteral("編集(&D)"));
    item(editor, colorDialog, QStringLiteral("色の設定(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C),
         &Dovrane::colorDialog_Click);
    item(editor, Alldelate, QStringLiteral("全消去(&M)"), QKeySequence(Qt::SHIFT | Qt::Key_Delete),
         &Dovrane::Alldelate_Click);

    // Undo and redo come after the items above, which keep their places.
    editor->addSeparator();
    item(editor, undo, QStringLiteral("元に戻す(&U)"), QKeySequence(Qt::CTRL | Qt::Key_Z),
         &Dovrane::undo_Click);
    item(editor, redo, QStringLiteral("やり直し(&R)"),
         QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y),
                             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
         &Dovrane::redo_Click);
    // The editor's keys act on the editor also while the palette is the
    // active window, as after a click on a swatch. Qt still holds them back
    // while a modal dialog is open.
    for (QMenu* m : {menu, edit, editor})
        for (QAction* a : m->actions())
            a->setShortcutContext(Qt::ApplicationShortcut);

    QUndoStack& history = Stage->History();
    undo->Action()->setEnabled(history.canUndo());
    redo->Action()->setEnabled(history.canRedo());
    connect(&history, &QUndoStack::canUndoChanged, undo->Action(), &QAction::setEnabled);
    connect(&history, &QUndoStack::canRedoChanged, redo->Action(), &QAction::setEnabled);
}

void Dovrane::Form_Load() {
    // The stage starts empty and without a file: a new document holds 481
    // zeroed slots and an empty CurrentPath, and no step to undo.
    Module1::CurrentColor = 0x00FFFFFF;
    OpenPaletteWindow(this);
    Label1->setText(HintText);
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
    ForEachStageBox(Stage->Table(), options, [this](const StageBox& box) {
        Picture1->FillBox(box.x1, box.y1, box.x2, box.y2, box.color);
    });
}

void Dovrane::StageChanged(StageDocument::Change how) {
    // Undone edits and a new stage leave boxes on the canvas that no slot
    // paints any more: start again from the table, as Clear All does.
    if (how == StageDocument::Change::Replaced)
        Picture1->Clear();
    ScheduleRedraw();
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
    Stage->ClearAll(); // clears the canvas through StageChanged
}

void Dovrane::undo_Click() {
    Stage->Undo();
}

void Dovrane::redo_Click() {
    Stage->Redo();
}

void Dovrane::end_Click() {
    close();
    QCoreApplication::quit();
}

void Dovrane::colorDialog_Click() {
    if (Module1::PaletteOpen != 0)
        return;
    OpenPaletteWindow(this);
}

PlayWindow* Dovrane::PlayWindowShown() const {
    return playWindow_;
}

void Dovrane::play_Click() {
    if (playWindow_) {
        playWindow_->Restart();
    } else {
        playWindow_ = new PlayWindow(this, [this] { return Stage->Table(); });
        // Beside the palette if the screen has room, else beside the editor.
        const QRect room = screen()->availableGeometry();
        QPoint at = frameGeometry().topRight() + QPoint(16, 0);
        if (auto* palette = findChild<OptionDialog1*>(); palette && palette->isVisible()) {
            const QPoint besidePalette(palette->frameGeometry().right() + 16, y());
            if (besidePalette.x() + playWindow_->width() <= room.right())
                at = besidePalette;
        }
        playWindow_->move(at);
    }
    playWindow_->show();
    playWindow_->raise();
    playWindow_->activateWindow();
}

void Dovrane::closeEvent(QCloseEvent* event) {
    // The palette and play windows this window owns close with it.
    for (OptionDialog1* palette : findChildren<OptionDialog1*>(Qt::FindDirectChildrenOnly))
        palette->close();
    if (playWindow_)
        playWindow_->close();
    Timer1->stop();
    event->accept();
}

} // namespace dovrane
