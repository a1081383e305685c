#include "Dovrane.h"

#include "Canvas.h"
#include "Fonts.h"
#include "FormControls.h"
#include "MenuItem.h"
#include "Module1.h"
#include "OptionDialog1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>
#include <QTimer>

namespace dovrane {

static_assert(Canvas::ClientWidth == StageImageWidth && Canvas::ClientHeight == StageImageHeight,
              "the canvas shows the whole picture of a stage");

namespace {
const QString HintText =
    QStringLiteral("マウス左クリックでブロック配置　マウス右クリックでブロック消去");
constexpr std::int32_t HintColor = 0x0000FFFF; // yellow
} // namespace

Dovrane::Dovrane(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Dovrane"));
    setWindowTitle(QStringLiteral("Dovrane"));
    setCursor(Qt::ArrowCursor);

    auto* client = new QWidget(this);
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);

    Picture1 = new Canvas(client);
    Picture1->move(4, 8);
    Picture1->SetBackColor(CanvasBackColor);
    connect(Picture1, &Canvas::MouseDown, this, &Dovrane::Picture1_MouseDown);
    connect(Picture1, &Canvas::MouseMove, this, &Dovrane::Picture1_MouseMove);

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

    Form_Load();
    Timer1->start();
}

Dovrane::~Dovrane() = default;

void Dovrane::BuildMenus() {
    auto item = [this](QMenu* parentMenu, MenuItem*& field, const QString& caption,
                       const QKeySequence& shortcut, void (Dovrane::*handler)()) {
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
    editor = menuBar()->addMenu(QStringLiteral("編集(&D)"));
    item(editor, colorDialog, QStringLiteral("色の設定(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C),
         &Dovrane::colorDialog_Click);
    item(editor, Alldelate, QStringLiteral("全消去(&M)"), QKeySequence(Qt::SHIFT | Qt::Key_Delete),
         &Dovrane::Alldelate_Click);
}

void Dovrane::Form_Load() {
    for (int k = 0; k < GridCellCount; ++k)
        brickTable[static_cast<std::size_t>(k)].Hardness = 0;
    Module1::CurrentColor = 0x00FFFFFF;
    OpenPaletteWindow(this);
    CurrentPath.clear();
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
    ForEachStageBox(brickTable, options, [this](const StageBox& box) {
        Picture1->FillBox(box.x1, box.y1, box.x2, box.y2, box.color);
    });
}

void Dovrane::EditCell(int button, double x, double y) {
    // The point is rounded to a whole pixel before the range check, so a
    // fraction just short of the last column or row cannot reach a cell
    // beyond the grid.
    if (!IsInsideGrid(x, y))
        return;
    if (button == Canvas::LeftButton) {
        PlaceBrick(brickTable, x, y);
        ScheduleRedraw();
    } else if (button == Canvas::RightButton) {
        EraseBrick(brickTable, x, y);
        const int cx = RoundCoordinate(x) / CellWidth * CellWidth;
        const int cy = RoundCoordinate(y) / CellHeight * CellHeight;
        Picture1->FillBox(cx, cy, cx + CellWidth, cy + CellHeight, Picture1->BackColor());
        ScheduleRedraw(); // grid lines under the erase box come back
    }
}

void Dovrane::Picture1_MouseDown(int Button, int /*Shift*/, double X, double Y) {
    EditCell(Button, X, Y);
}

void Dovrane::Picture1_MouseMove(int Button, int /*Shift*/, double X, double Y) {
    EditCell(Button, X, Y);
}

void Dovrane::grid_Click() {
    if (grid->Checked() == 0) {
        grid->SetChecked(-1);
    } else {
        grid->SetChecked(0);
        Picture1->Clear();
    }
    ScheduleRedraw();
}

void Dovrane::Alldelate_Click() {
    ClearAllBricks(brickTable);
    Picture1->Clear();
    ScheduleRedraw();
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

void Dovrane::closeEvent(QCloseEvent* event) {
    // The palette windows this window owns close with it.
    for (OptionDialog1* palette : findChildren<OptionDialog1*>(Qt::FindDirectChildrenOnly))
        palette->close();
    Timer1->stop();
    event->accept();
}

} // namespace dovrane
