/*
 * Tests of the editor window, each run on a fresh window that the fixture opens in init and closes
 * in cleanup. A test presses, moves and releases the mouse on the canvas, sends keys or calls the
 * click handlers directly, then checks the brick table and the canvas's kept image pixel by pixel.
 * Positions are client coordinates on a grid of cells 30 by 10 pixels, twelve to a row, so slot =
 * row * 12 + column. A placed brick is in the table at once but is drawn only by the next tick();
 * erasing paints its box at once. Other tests cover the start-up layout, the menus, keyboard
 * drawing and closing the palette.
 */
#include "Dovrane.h"
#include "EditingController.h"
#include "EditorFixture.h"
#include "Fonts.h"
#include "FormControls.h"
#include "MenuItem.h"
#include "Module1.h"
#include "OptionDialog1.h"
#include "PaintRecorder.h"
#include "UiTest.h"

#include <QMenuBar>
#include <QPaintEvent>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace dovrane;
using namespace dovrane::test;

namespace {
// Colours are ints with red in the lowest byte and blue in the third, as the brick comments below
// show: 0x000000FF is red, 0x00800000 navy and 0x0000FFFF yellow.
constexpr std::int32_t Back = Dovrane::CanvasBackColor;
constexpr std::int32_t White = 0x00FFFFFF;
// The colour of the grid lines, checked wherever the grid is switched on.
constexpr std::int32_t Cyan = Dovrane::GridLineColor;
} // namespace

class TestEditor : public QObject, protected EditorFixture {
    Q_OBJECT

    Canvas* canvas() const { return CanvasOf(w); }

    // BoxIs takes inclusive corners, so this covers every pixel from 0,0 to 360,400: no brick and
    // no grid line, the last vertical and horizontal lines included.
    bool canvasIsPlain() const { return BoxIs(canvas(), 0, 0, 360, 400, Back); }

  private slots:
    // Registered once for the whole run, so that Label1's font resolves to the family checked in
    // startUpState.
    void initTestCase() { RegisterFontSubstitutions(); }

    // A failed QVERIFY here fails the test function about to run, so no test runs without a
    // window.
    void init() { QVERIFY(OpenEditor()); }

    void cleanup() { CloseEditor(); }

    // The canvas is 365 by 405 with a 2-pixel frame, leaving 361 by 401. That is one pixel more
    // than the 360 by 400 grid, so the right and bottom grid lines at x = 360 and y = 400 fit
    // inside the image.
    void startUpState() {
        QCOMPARE(w->windowTitle(), QStringLiteral("Dovrane"));
        QCOMPARE(w->centralWidget()->size(), QSize(371, 429));
        QCOMPARE(w->centralWidget()->mapToGlobal(QPoint(0, 0)), QPoint(213, 179));
        QCOMPARE(canvas()->geometry(), QRect(4, 8, 365, 405));
        QCOMPARE(canvas()->contentsRect(), QRect(2, 2, 361, 401));
        QCOMPARE(canvas()->Image().size(), QSize(361, 401));
        QCOMPARE(Child<FormLabel>(w, "Label1")->text(),
                 QStringLiteral("マウス左クリックでブロック配置　マウス右クリックでブロック消去"));
        QCOMPARE(Child<FormLabel>(w, "Label1")->pos(), QPoint(16, 416));
        QCOMPARE(Child<FormLabel>(w, "Label1")->width(), 337);
        QVERIFY(Child<FormLabel>(w, "Label1")->height() >=
                Child<FormLabel>(w, "Label1")->fontMetrics().height());
        // The label must end inside the central widget, whose height is 429.
        QVERIFY(Child<FormLabel>(w, "Label1")->geometry().bottom() < 429);
        QCOMPARE(Child<FormLabel>(w, "Label1")->palette().color(QPalette::WindowText),
                 QColor(255, 255, 0));
        QCOMPARE(Child<FormLabel>(w, "Label1")->font().family(), ProportionalGothic);
        QCOMPARE(Child<FormLabel>(w, "Label1")->font().pointSizeF(), 8.25);
        QCOMPARE(Child<FormLabel>(w, "Label1")->fontInfo().family(), QStringLiteral("IPAPGothic"));
        QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
        // Checked() holds 0 for off and -1 for on (see gridOnPaintsLinesAndGridOffClearsThem); the
        // action's own mark must agree with it.
        QCOMPARE(ItemOf(w, "grid")->Checked(), std::int16_t(0));
        QVERIFY(!ItemOf(w, "grid")->Action()->isChecked());
        QVERIFY(w->CurrentPath().isEmpty());
        QCOMPARE(Module1::CurrentColor, White);
        QCOMPARE(Module1::CurrentHardness, std::uint8_t(2));
        // -1 while the palette window is open; exitAndTheFrameCloseTheirPalette sees 0 once it has
        // gone.
        QCOMPARE(Module1::PaletteOpen, std::int16_t(-1));
        auto* palette = w->findChild<OptionDialog1*>();
        QVERIFY(palette && palette->isVisible());
        // The start-up canvas is compared only after a tick, which is what draws the first
        // picture.
        tick();
        QVERIFY(canvasIsPlain());
        QVERIFY(Child<QTimer>(w, "Timer1")->interval() == 10);
    }

    void menusHaveTheirCaptionsAndShortcuts() {
        QList<QString> titles;
        for (QAction* a : w->menuBar()->actions())
            titles << a->text();
        QCOMPARE(titles,
                 (QList<QString>{QStringLiteral("ファイル(&F)"), QStringLiteral("表示(&V)"),
                                 QStringLiteral("編集(&D)"), QStringLiteral("ツール(&T)")}));
        // A caption of "-" stands for a separator. Undo and redo, appended
        // after one, are greyed out while there is nothing to take back, and
        // the selection's commands while nothing is selected; of the tools,
        // the pen is checked.
        struct Item {
            // The menu whose actions are walked in order against the two lists below.
            QMenu* menu;
            // One caption per action, in menu order, with "-" standing for a separator.
            QStringList captions;
            // One key per action at the same index as its caption; separators and actions without
            // a key get an empty sequence.
            QList<QKeySequence> keys;
        };
        // An empty text gives an empty QKeySequence, which is what shortcut() returns for an
        // action without a key.
        const auto keys = [](std::initializer_list<const char*> texts) {
            QList<QKeySequence> list;
            for (const char* text : texts)
                list << QKeySequence(QString::fromLatin1(text));
            return list;
        };
        // In the menu bar's order: file, view, edit and tools.
        const Item items[] = {
            {w->menuBar()->actions()[0]->menu(),
             {QStringLiteral("開く(&O)..."), QStringLiteral("上書き保存(&S)"),
              QStringLiteral("名前を付けて保存(&N)..."), QStringLiteral("-"),
              QStringLiteral("最近使ったファイル(&R)"), QStringLiteral("-"),
              QStringLiteral("終了(&X)")},
             keys({"Ctrl+O", "Ctrl+S", "Ctrl+N", "", "", "", ""})},
            {w->menuBar()->actions()[1]->menu(),
             {QStringLiteral("グリッド(&W)"), QStringLiteral("硬さを表示(&H)"), QStringLiteral("-"),
              QStringLiteral("拡大(&Z)"), QStringLiteral("縮小(&O)"), QStringLiteral("等倍(&1)"),
              QStringLiteral("-"), QStringLiteral("試遊(&P)"), QStringLiteral("試遊の設定(&S)..."),
              QStringLiteral("-"), QStringLiteral("難易度を分析(&A)"),
              QStringLiteral("ヒートマップ(&T)"), QStringLiteral("-"),
              QStringLiteral("ステージ一覧(&L)"), QStringLiteral("次のステージ(&N)"),
              QStringLiteral("前のステージ(&B)"), QStringLiteral("-"),
              QStringLiteral("言語 (Language)(&G)")},
             keys({"Ctrl+W", "Ctrl+H", "", "Ctrl++", "Ctrl+-", "Ctrl+0", "", "F5", "", "", "F6",
                   "Ctrl+T", "", "F7", "Ctrl+PgDown", "Ctrl+PgUp", "", ""})},
            {w->menuBar()->actions()[2]->menu(),
             {QStringLiteral("色の設定(&C)"), QStringLiteral("全消去(&M)"), QStringLiteral("-"),
              QStringLiteral("元に戻す(&U)"), QStringLiteral("やり直し(&R)"), QStringLiteral("-"),
              QStringLiteral("切り取り(&T)"), QStringLiteral("コピー(&Y)"),
              QStringLiteral("貼り付け(&P)"), QStringLiteral("削除(&E)"), QStringLiteral("-"),
              QStringLiteral("左右反転(&H)"), QStringLiteral("上下反転(&V)")},
             keys({"Ctrl+C", "Shift+Del", "", "Ctrl+Z", "Ctrl+Y", "", "Ctrl+X", "Ctrl+Ins",
                   "Ctrl+V", "Del", "", "", ""})},
            {w->menuBar()->actions()[3]->menu(),
             {QStringLiteral("ペン(&P)"), QStringLiteral("直線(&L)"), QStringLiteral("四角形(&R)"),
              QStringLiteral("四角形の枠(&O)"), QStringLiteral("塗りつぶし(&F)"),
              QStringLiteral("範囲選択(&S)"), QStringLiteral("スポイト(&I)"), QStringLiteral("-"),
              QStringLiteral("左右対称(&M)")},
             keys({"B", "L", "R", "O", "F", "S", "I", "", "M"})},
        };
        // The actions that must be disabled in a new window. The selection commands are disabled
        // because nothing is selected, undo and redo because the history is empty, and zoomOut as
        // well.
        const QList<QAction*> greyed{ItemOf(w, "undo")->Action(),  ItemOf(w, "redo")->Action(),
                                     ItemOf(w, "cut")->Action(),   ItemOf(w, "copy")->Action(),
                                     ItemOf(w, "erase")->Action(), ItemOf(w, "zoomOut")->Action()};
        for (const Item& item : items) {
            const QList<QAction*> actions = item.menu->actions();
            // The sizes are compared first so that indexing captions and keys by i can never run
            // past their end.
            QCOMPARE(actions.size(), item.captions.size());
            for (qsizetype i = 0; i < actions.size(); ++i) {
                QCOMPARE(actions[i]->isSeparator(), item.captions[i] == QStringLiteral("-"));
                if (actions[i]->isSeparator())
                    continue;
                QCOMPARE(actions[i]->text(), item.captions[i]);
                // shortcut() is only the first key; the actions with more than one are checked in
                // full after the loop.
                QCOMPARE(actions[i]->shortcut(), item.keys[i]);
                // 最近使ったファイル is greyed out while it holds no stage.
                if (!actions[i]->menu())
                    QCOMPARE(actions[i]->isEnabled(), !greyed.contains(actions[i]));
                // No action may be hidden.
                QVERIFY(actions[i]->isVisible());
                // Across all four menus, the pen is the only checked action; the grid and hardness
                // items start unchecked.
                QCOMPARE(actions[i]->isChecked(), actions[i] == ItemOf(w, "pen")->Action());
            }
        }
        // The first key of each list is the one the loop above already matched with shortcut().
        QCOMPARE(ItemOf(w, "redo")->Action()->shortcuts(), keys({"Ctrl+Y", "Ctrl+Shift+Z"}));
        QCOMPARE(ItemOf(w, "paste")->Action()->shortcuts(), keys({"Ctrl+V", "Shift+Ins"}));
        QCOMPARE(ItemOf(w, "zoomIn")->Action()->shortcuts(), keys({"Ctrl++", "Ctrl+=", "Ctrl+;"}));
    }

    void leftClickPlacesABrickShownWithinOneTick() {
        // mouseClick takes widget coordinates, so the client point is shifted by ClientOrigin. x =
        // 45 is column 1 (45 / 30) and y = 23 is row 2, giving slot 2 * 12 + 1 = 25, whose cell
        // starts at 30,20.
        QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(45, 23) + canvas()->ClientOrigin());
        // The fields as used throughout: left, top, width, height, colour, hardness. The colour
        // and hardness come from the start-up brush, white at 2.
        QCOMPARE(w->brickTable()[25], (Brick{30, 20, 30, 10, White, 2}));
        tick();
        // The fill covers only the inside of the cell, 31..59 by 21..29, leaving its one-pixel
        // border to the grid.
        QVERIFY(BoxIs(canvas(), 31, 21, 59, 29, White));
        // The cell's own edges and the next cell's lines stay uncovered.
        QVERIFY(BoxIs(canvas(), 30, 20, 60, 20, Back));
        QVERIFY(BoxIs(canvas(), 30, 20, 30, 30, Back));
        QVERIFY(BoxIs(canvas(), 30, 30, 60, 30, Back));
        QVERIFY(BoxIs(canvas(), 60, 20, 60, 30, Back));
    }

    // Both presses land in the same cell: 100,100 and 119,109 are column 3, row 10, slot 123.
    void leftClickOverAnotherBrickReplacesIt() {
        Module1::SetBrush({0x000000FF, 9});
        Press(canvas(), Qt::LeftButton, 100, 100);
        tick();
        Module1::SetBrush({0x00FF0000, 3});
        Press(canvas(), Qt::LeftButton, 119, 109);
        tick();
        // The second brush wins in both colour and hardness.
        QCOMPARE(w->brickTable()[3 + 10 * 12], (Brick{90, 100, 30, 10, 0x00FF0000, 3}));
        QVERIFY(BoxIs(canvas(), 91, 101, 119, 109, 0x00FF0000));
    }

    void rightClickPaintsTheEraseBoxAtOnce() {
        // The grid is on so that the erase box can be told apart from the grid lines it covers.
        w->grid_Click();
        Press(canvas(), Qt::LeftButton, 45, 23);
        tick();
        // 59,29 is still slot 25, the cell placed just above.
        Press(canvas(), Qt::RightButton, 59, 29);
        // No tick: the box is painted by the click itself.
        QVERIFY(BoxIs(canvas(), 30, 20, 60, 30, Back));
        QCOMPARE(w->brickTable()[25], Brick{});
        tick(); // the cell's grid lines come back
        QVERIFY(BoxIs(canvas(), 30, 20, 60, 20, Cyan));
        QVERIFY(BoxIs(canvas(), 30, 30, 60, 30, Cyan));
        QVERIFY(BoxIs(canvas(), 30, 20, 30, 30, Cyan));
        // Only the edges come back as grid lines; the inside stays background.
        QVERIFY(BoxIs(canvas(), 31, 21, 59, 29, Back));
        // On an empty cell the same box is painted and the table stays as it is.
        canvas()->FillBox(0, 0, 360, 400, 0x00123456);
        // 300,5 is column 10, row 0, slot 10, which is empty. The box 300..330 by 0..10 is painted
        // anyway.
        Press(canvas(), Qt::RightButton, 300, 5);
        QVERIFY(BoxIs(canvas(), 300, 0, 330, 10, Back));
        QCOMPARE(w->brickTable(), BrickTable{});
    }

    // A drag edits every cell on the straight way between two reported
    // positions; the parts of the way outside the grid do nothing.
    void dragsEditAlongTheWayAndNotOutsideTheGrid() {
        // The filled slots in ascending order, a filled slot being one with a nonzero hardness.
        auto bricks = [this] {
            QList<int> filled;
            for (int k = 0; k < SlotCount; ++k)
                if (w->brickTable()[static_cast<std::size_t>(k)].Hardness != 0)
                    filled << k;
            return filled;
        };
        // The press itself places slot 0.
        Press(canvas(), Qt::LeftButton, 5, 5);
        // One move from x = 5 to x = 95 crosses columns 0 to 3, so slots 1, 2 and 3 are filled
        // along the line, not only the one under the end point.
        Move(canvas(), 1, 95, 5);    // one quick move over four cells
        Move(canvas(), 1, 95, -20);  // out at the top
        Move(canvas(), 1, 155, -20); // along outside the grid: nothing
        // From 155,-20 to 155,15 the way enters column 5 at row 0 and goes on to row 1: slots 5
        // and 17. Added to 0..3 this gives the list checked below.
        Move(canvas(), 1, 155, 15);  // back in, down two rows
        Release(canvas(), Qt::LeftButton, 155, 15);
        tick();
        QCOMPARE(bricks(), (QList<int>{0, 1, 2, 3, 5, 17}));
        QVERIFY(BoxIs(canvas(), 31, 1, 59, 9, White));
        QVERIFY(BoxIs(canvas(), 151, 11, 179, 19, White));

        // Right press at 155,15 erases slot 17; the moves below pass 2 as the held buttons, where
        // the left drag passed 1.
        Press(canvas(), Qt::RightButton, 155, 15);
        Move(canvas(), 2, 5, 15); // erases row 1 from 17 to 12
        Move(canvas(), 2, 5, 5);
        Move(canvas(), 2, 125, 5);   // erases row 0 from 0 to 4
        Move(canvas(), 2, 500, 500); // out at the bottom right
        Release(canvas(), Qt::RightButton, 500, 500);
        // Slot 5 survives because the right drag along row 0 stops at x = 125, column 4.
        QCOMPARE(bricks(), (QList<int>{5}));
        // Erased cells are background right after the release, with no tick in between: each erase
        // box was painted at once.
        QVERIFY(BoxIs(canvas(), 0, 0, 150, 20, Back));
        QVERIFY(BoxIs(canvas(), 151, 11, 180, 20, Back));
    }

    // The held field is a set of buttons, paired with the presses as 1 for left, 2 for right and 4
    // for middle. So 3, 0, 4 and 5 are both buttons, none, middle and left with middle.
    void lastColumnRowOtherButtonsAndButtonSetsChangeNothing() {
        struct Event {
            bool press;
            Qt::MouseButton button;
            int held;
            double x, y;
        };
        // x = 360 is column 12 and y = 400 is row 40, both one past the grid. A position of 359.5
        // and one at x = -1 place nothing either. Moves over cells with any set other than left
        // alone or right alone edit nothing.
        const Event events[] = {
            {true, Qt::LeftButton, 1, 360, 10},   {true, Qt::LeftButton, 1, 10, 400},
            {true, Qt::RightButton, 2, 360, 400}, {true, Qt::LeftButton, 1, 359.5, 5},
            {true, Qt::MiddleButton, 4, 10, 10},  {false, Qt::NoButton, 3, 40, 10},
            {false, Qt::NoButton, 0, 70, 10},     {false, Qt::NoButton, 4, 100, 10},
            {false, Qt::NoButton, 5, 130, 10},    {true, Qt::LeftButton, 1, -1, 10},
        };
        for (const Event& e : events) {
            if (e.press)
                Press(canvas(), e.button, e.x, e.y);
            else
                Move(canvas(), e.held, e.x, e.y);
        }
        // The tick would draw anything that had been placed, so a plain canvas afterwards proves
        // nothing was.
        tick();
        QCOMPARE(w->brickTable(), BrickTable{});
        QVERIFY(canvasIsPlain());
    }

    void gridOnPaintsLinesAndGridOffClearsThem() {
        // A brick is placed first so the test can check that the grid leaves it as it is.
        Press(canvas(), Qt::LeftButton, 45, 23);
        w->grid_Click();
        QCOMPARE(ItemOf(w, "grid")->Checked(), std::int16_t(-1));
        QVERIFY(ItemOf(w, "grid")->Action()->isChecked());
        tick();
        // Thirteen vertical lines every 30 pixels from 0 to 360, and forty-one horizontal lines
        // every 10 pixels from 0 to 400.
        for (int x = 0; x <= 360; x += 30)
            QVERIFY2(BoxIs(canvas(), x, 0, x, 400, Cyan), qPrintable(QString::number(x)));
        for (int y = 0; y <= 400; y += 10)
            QVERIFY2(BoxIs(canvas(), 0, y, 360, y, Cyan), qPrintable(QString::number(y)));
        QCOMPARE(Pixel(canvas(), 15, 5), Back);
        QVERIFY(BoxIs(canvas(), 31, 21, 59, 29, White));

        w->grid_Click();
        QCOMPARE(ItemOf(w, "grid")->Checked(), std::int16_t(0));
        QVERIFY(!ItemOf(w, "grid")->Action()->isChecked());
        // Turning the grid off wipes the whole kept image at once, the brick at slot 25 included;
        // the next tick draws the brick back without lines.
        QVERIFY(canvasIsPlain());
        tick();
        QVERIFY(BoxIs(canvas(), 31, 21, 59, 29, White));
        QCOMPARE(Pixel(canvas(), 0, 0), Back);
        QCOMPARE(Pixel(canvas(), 30, 25), Back);
    }

    // With 硬さを表示 on, every brick carries its hardness in small digits,
    // black on light colours and white on dark ones; off, the canvas is a
    // plain redraw of the table again.
    void theHardnessShowsOnEveryBrick() {
        // The table is built by hand and loaded with Replace, so bricks can have any colour,
        // hardness or place.
        BrickTable t{};
        t[0] = Brick{0, 0, 30, 10, White, 1};            // light: black digits
        t[25] = Brick{30, 20, 30, 10, 0x000000FF, 10};   // red: white digits
        t[40] = Brick{120, 30, 30, 10, 0x00800000, 9};   // navy: white digits
        t[41] = Brick{150, 30, 30, 10, 0x0000FFFF, 30};  // yellow: black digits
        // Slot 100 is column 4, row 8, whose cell starts at 120,80; the brick is drawn where its
        // own fields put it instead.
        t[100] = Brick{100, 205, 30, 10, 0x00808080, 7}; // off its cell
        w->grid_Click();
        DocumentOf(w)->Replace(t, QString());
        w->showHardness_Click();
        QCOMPARE(ItemOf(w, "showHardness")->Checked(), std::int16_t(-1));
        QVERIFY(ItemOf(w, "showHardness")->Action()->isChecked());
        tick();
        // The box of a brick as text: '#' the digits' ink, '.' the brick.
        auto picture = [this](int left, int top, std::int32_t brick, std::int32_t ink) {
            QStringList rows;
            for (int y = top; y < top + 9; ++y) {
                QString row;
                for (int x = left; x < left + 29; ++x) {
                    const std::int32_t p = Pixel(canvas(), x, y);
                    row += p == ink     ? QLatin1Char('#')
                           : p == brick ? QLatin1Char('.')
                                        : QLatin1Char('?');
                }
                rows << row;
            }
            return rows;
        };
        const QStringList one{
            QStringLiteral("............................."),
            QStringLiteral(".............#..............."),
            QStringLiteral("............##..............."),
            QStringLiteral(".............#..............."),
            QStringLiteral(".............#..............."),
            QStringLiteral(".............#..............."),
            QStringLiteral(".............#..............."),
            QStringLiteral("............###.............."),
            QStringLiteral("............................."),
        };
        // Hardness 1 on white, in black ink.
        QCOMPARE(picture(1, 1, White, 0x00000000), one);
        const QStringList ten{
            QStringLiteral("............................."),
            QStringLiteral("...........#....##..........."),
            QStringLiteral("..........##...#..#.........."),
            QStringLiteral("...........#...#..#.........."),
            QStringLiteral("...........#...#..#.........."),
            QStringLiteral("...........#...#..#.........."),
            QStringLiteral("...........#...#..#.........."),
            QStringLiteral("..........###...##..........."),
            QStringLiteral("............................."),
        };
        // Hardness 10 on red, in white ink, two digits side by side.
        QCOMPARE(picture(31, 21, 0x000000FF, White), ten);
        const QStringList nine = picture(121, 31, 0x00800000, White);
        const QStringList thirty = picture(151, 31, 0x0000FFFF, 0x00000000);
        const QStringList seven = picture(101, 206, 0x00808080, 0x00000000);
        // The other three are checked more loosely: only ink and brick pixels, at least ten of
        // them ink, and one row that pins each glyph.
        for (const QStringList* rows : {&nine, &thirty, &seven}) {
            QVERIFY2(!rows->join(QString()).contains(QLatin1Char('?')),
                     qPrintable(rows->join('\n')));
            QVERIFY(rows->join(QString()).count(QLatin1Char('#')) >= 10);
        }
        QCOMPARE(nine[5], QStringLiteral("...............#............."));  // the 9's tail
        QCOMPARE(seven[1], QStringLiteral("............####.............")); // the 7's top
        // Off: exactly the canvas without the overlay.
        w->showHardness_Click();
        QCOMPARE(ItemOf(w, "showHardness")->Checked(), std::int16_t(0));
        tick();
        // Compared with the same table redrawn from nothing, so no pixel of any digit may remain
        // after the overlay is turned off.
        QCOMPARE(canvas()->Image(), FreshRedraw(t, true));
    }

    void aTickRepaintsOnlyTheBoxesItChanged_data() {
        QTest::addColumn<bool>("hardness");
        QTest::newRow("bricks") << false;
        // A brick with its number on it is one picture: filled first and
        // then written on, every brick would change twice each tick.
        QTest::newRow("hardness shown") << true;
    }

    // The recorder goes on only after a tick and processEvents have flushed every earlier paint.
    // It then sees just the paints caused by the two new bricks, at slot 0 and at slot 479 (335 /
    // 30 = 11, 395 / 10 = 39).
    void aTickRepaintsOnlyTheBoxesItChanged() {
        QFETCH(bool, hardness);
        PaintRecorder recorder;
        if (hardness) {
            // With the hardness shown, an older brick sits at slot 246 (column 6, row 20). Its box
            // 181..209 by 201..209 must not be repainted by the next tick, even though its digits
            // are on screen.
            Press(canvas(), Qt::LeftButton, 185, 205);
            w->showHardness_Click();
        }
        tick();
        QCoreApplication::processEvents();
        canvas()->installEventFilter(&recorder);
        Press(canvas(), Qt::LeftButton, 5, 5);
        Press(canvas(), Qt::LeftButton, 335, 395);
        tick();
        QCoreApplication::processEvents();
        canvas()->removeEventFilter(&recorder);
        const QPoint o = canvas()->ClientOrigin();
        // The painted region is in widget coordinates, so the expected client boxes are shifted by
        // the client origin.
        QVERIFY(recorder.painted.contains(QRect(QPoint(1, 1), QPoint(29, 9)).translated(o)));
        QVERIFY(recorder.painted.contains(QRect(QPoint(331, 391), QPoint(359, 399)).translated(o)));
        // The corner of the untouched cell, the canvas origin and a cell edge next to slot 0 stay
        // out of the repainted region.
        QVERIFY(!recorder.painted.contains(QPoint(180, 200) + o));
        QVERIFY(!recorder.painted.contains(QPoint(0, 0) + o));
        QVERIFY(!recorder.painted.contains(QPoint(30, 5) + o));
        QVERIFY(
            !recorder.painted.intersects(QRect(QPoint(181, 201), QPoint(209, 209)).translated(o)));
    }

    void choosingTheGridItemLetsTheHandlerDecideTheMark() {
        // Triggering the action goes through the handler: it sets Checked, the action's mark
        // follows, and a second trigger turns both off again.
        ItemOf(w, "grid")->Action()->trigger();
        QCOMPARE(ItemOf(w, "grid")->Checked(), std::int16_t(-1));
        QVERIFY(ItemOf(w, "grid")->Action()->isChecked());
        ItemOf(w, "grid")->Action()->trigger();
        QCOMPARE(ItemOf(w, "grid")->Checked(), std::int16_t(0));
        QVERIFY(!ItemOf(w, "grid")->Action()->isChecked());
    }

    void clearAllSparesSlot480() {
        w->grid_Click();
        // Slots 0 and 479 (355 / 30 = 11, 395 / 10 = 39) are filled so that the clear has bricks
        // at both ends of the grid.
        Press(canvas(), Qt::LeftButton, 5, 5);
        Press(canvas(), Qt::LeftButton, 355, 395);
        BrickTable withSpare = w->brickTable();
        // Slot 480 lies past the grid cells that the loop below checks. A brick put there through
        // Replace is drawn at 100,200.
        withSpare[480] = Brick{100, 200, 30, 10, 0x000000FF, 4};
        DocumentOf(w)->Replace(withSpare, w->CurrentPath());
        tick();
        // The clear wipes the kept image at once, grid lines included, which is why the canvas is
        // plain before the tick; the tick redraws the lines and slot 480's brick.
        w->Alldelate_Click();
        for (int k = 0; k < GridCellCount; ++k)
            QCOMPARE(w->brickTable()[static_cast<std::size_t>(k)], Brick{});
        QCOMPARE(w->brickTable()[480], (Brick{100, 200, 30, 10, 0x000000FF, 4}));
        QVERIFY(canvasIsPlain());
        tick();
        QVERIFY(BoxIs(canvas(), 101, 201, 129, 209, 0x000000FF));
        QVERIFY(BoxIs(canvas(), 0, 0, 0, 400, Cyan));
        QVERIFY(BoxIs(canvas(), 1, 1, 29, 9, Back));
        QVERIFY(BoxIs(canvas(), 331, 391, 359, 399, Back));
    }

    void slotsFromAFileAreDrawnWhereAndHowTheySay() {
        BrickTable t{};
        // Every slot is drawn from its own left, top, width and height, not from its cell.
        t[0] = Brick{200, 300, 30, 10, 0x0000FF00, 1}; // far from its own cell
        t[1] = Brick{100, 50, 7, 5, 0x00FF00FF, 1};    // odd size
        // The colour's top byte is ignored, since the box shows pure red. The box starts at
        // -10,-5, so only 0..19 by 0..4 of it is inside the image.
        t[2] = Brick{-10, -5, 30, 10, static_cast<std::int32_t>(0xFF0000FFu), 1}; // top byte set
        t[3] = Brick{32767, 32767, 255, 255, White, 1};  // far outside: corners past 16 bits
        // 350 + 255 runs past the image, which ends at 360 by 400, so only 351..360 by 396..400 is
        // painted.
        t[4] = Brick{350, 395, 255, 255, 0x00808080, 1}; // runs off the corner
        // A hardness of 0 marks an empty slot, which is not drawn.
        t[5] = Brick{40, 40, 30, 10, White, 0};          // empty: not drawn
        DocumentOf(w)->Replace(t, QString());
        tick();
        QVERIFY(BoxIs(canvas(), 201, 301, 229, 309, 0x0000FF00));
        QVERIFY(BoxIs(canvas(), 101, 51, 106, 54, 0x00FF00FF));
        QCOMPARE(Pixel(canvas(), 107, 51), Back);
        QCOMPARE(Pixel(canvas(), 101, 55), Back);
        QVERIFY(BoxIs(canvas(), 0, 0, 19, 4, 0x000000FF));
        QCOMPARE(Pixel(canvas(), 20, 0), Back);
        QVERIFY(BoxIs(canvas(), 351, 396, 360, 400, 0x00808080));
        QVERIFY(BoxIs(canvas(), 41, 41, 69, 49, Back));
        // A right click on slot 0's own cell empties it and paints that cell
        // only: the box drawn elsewhere stays.
        Press(canvas(), Qt::RightButton, 5, 5);
        // The click at 5,5 is in cell 0, and slot 0 is emptied there even though its box is drawn
        // at 200,300.
        QCOMPARE(w->brickTable()[0], Brick{});
        tick();
        QVERIFY(BoxIs(canvas(), 201, 301, 229, 309, 0x0000FF00));
    }

    void shortcutsRunTheirCommands() {
        // Shortcuts reach the window only while it is active, so the test waits for that first.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w.get(), Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(ItemOf(w, "grid")->Checked(), std::int16_t(-1));
        Press(canvas(), Qt::LeftButton, 5, 5);
        // Shift+Del is the edit menu's 全消去, so slot 0 is cleared.
        QTest::keyClick(w.get(), Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(w->brickTable()[0], Brick{});
    }

    // The canvas by keyboard: a cell cursor that only shows with the focus
    // and is never part of the kept image; arrows move it and stop at the
    // grid's edges; Space and Enter place, Delete and BackSpace erase, each
    // one step; Shift with arrows places along the way as one step.
    void theCanvasCanBeDrawnWithTheKeyboard() {
        // The window must be active for Tab to move the keyboard focus onto the canvas.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        const QPoint o = canvas()->ClientOrigin();
        // grab() is what the screen shows, frame and cursor outline included, unlike Image(),
        // which is the kept picture.
        auto shown = [this] {
            return canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        // Counts the differing pixels along a cell's top and bottom edge, x from cx to cx + 30.
        // For slot 466, cx = 300 and cy = 380; more than ten differing pixels means the outline is
        // drawn.
        auto cursorShows = [&](int slot) {
            const QImage screen = shown();
            const int cx = slot % 12 * 30, cy = slot / 12 * 10;
            int differing = 0;
            for (int x = cx; x <= cx + 30; ++x)
                for (int y : {cy, cy + 10})
                    differing += screen.pixel(o + QPoint(x, y)) != canvas()->Image().pixel(x, y);
            return differing > 10;
        };
        QVERIFY(!canvas()->hasFocus()); // the window has the keyboard at first
        QVERIFY(!cursorShows(0));
        QTest::keyClick(w.get(), Qt::Key_Tab);
        QVERIFY(canvas()->hasFocus());
        QVERIFY(cursorShows(0));
        QVERIFY(canvasIsPlain()); // not in the kept image

        auto key = [this](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QTest::keyClick(canvas(), k, m);
        };
        // At slot 0, Left and Up change nothing: the cursor stops at the grid's edges.
        key(Qt::Key_Left);
        key(Qt::Key_Up);
        QCOMPARE(WorkspaceOf(w)->Editing().CursorSlot(), 0);
        // Fifteen steps right stop at column 11, slot 11; forty-five down stop at row 39, slot 11
        // + 39 * 12 = 479.
        for (int i = 0; i < 15; ++i)
            key(Qt::Key_Right);
        QCOMPARE(WorkspaceOf(w)->Editing().CursorSlot(), 11);
        for (int i = 0; i < 45; ++i)
            key(Qt::Key_Down);
        QCOMPARE(WorkspaceOf(w)->Editing().CursorSlot(), 479);
        // Space at 479, Left then Enter at 478, Up then Return at 466: three placements, each its
        // own history step.
        key(Qt::Key_Space);
        key(Qt::Key_Left);
        key(Qt::Key_Enter);
        key(Qt::Key_Up);
        key(Qt::Key_Return);
        QCOMPARE(w->brickTable()[479], (Brick{330, 390, 30, 10, White, 2}));
        QCOMPARE(w->brickTable()[478].Hardness, std::uint8_t(2));
        QCOMPARE(w->brickTable()[466].Hardness, std::uint8_t(2));
        QCOMPARE(DocumentOf(w)->History().count(), 3);
        tick();
        QVERIFY(BoxIs(canvas(), 331, 391, 359, 399, White));
        QVERIFY(cursorShows(466));
        // The outline follows the cursor to 466 and is gone from 479.
        QVERIFY(!cursorShows(479));

        // Delete at 466 empties it; Down goes back to 478, and Backspace empties that. This makes
        // two more steps, five in all.
        key(Qt::Key_Delete);
        QCOMPARE(w->brickTable()[466], Brick{});
        QVERIFY(BoxIs(canvas(), 300, 380, 330, 390, Back)); // painted at once, like a right click
        key(Qt::Key_Down);
        key(Qt::Key_Backspace);
        QCOMPARE(w->brickTable()[478], Brick{});
        QCOMPARE(DocumentOf(w)->History().count(), 5);

        // Shift with arrows: a drag from cell 0 along row 0 and down.
        for (int i = 0; i < 50; ++i)
            key(Qt::Key_Up);
        // Fifty steps up and fifteen left bring the cursor back to slot 0 from any cell.
        for (int i = 0; i < 15; ++i)
            key(Qt::Key_Left);
        // (QTest would press and let go of Shift around each key.)
        auto withShiftHeld = [this](Qt::Key k) {
            // Each key is pressed and released with the Shift modifier and no Shift key event of
            // its own, so Shift stays held across all three keys.
            for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, k, Qt::ShiftModifier);
                QApplication::sendEvent(canvas(), &event);
            }
        };
        // From slot 0, Right, Right and Down with Shift held fill 1, 2 and 14 (row 1, column 2) as
        // well as 0. All four are one history step, so the count goes to six.
        QTest::keyPress(canvas(), Qt::Key_Shift);
        withShiftHeld(Qt::Key_Right);
        withShiftHeld(Qt::Key_Right);
        withShiftHeld(Qt::Key_Down);
        QTest::keyRelease(canvas(), Qt::Key_Shift);
        for (int k : {0, 1, 2, 14})
            QCOMPARE(w->brickTable()[static_cast<std::size_t>(k)].Hardness, std::uint8_t(2));
        QCOMPARE(DocumentOf(w)->History().count(), 6);
        // One undo takes all four cells back.
        w->undo_Click();
        for (int k : {0, 1, 2, 14})
            QCOMPARE(w->brickTable()[static_cast<std::size_t>(k)], Brick{});

        // A click moves the cursor to the cell clicked; without the focus
        // the cursor is gone.
        QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(100, 100) + o);
        // 100,100 is column 3, row 10, so the cursor lands on slot 123.
        QCOMPARE(WorkspaceOf(w)->Editing().CursorSlot(), 3 + 10 * 12);
        canvas()->clearFocus();
        // Without the focus the cursor is no longer drawn at slot 123.
        QVERIFY(!cursorShows(123));
    }

    // The outline is for the keyboard: a mouse click gives the canvas the
    // focus, and the clicked cell, grid lines included, looks like any other.
    void aClickShowsNoCursorOutline() {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // The grid is on so that an outline drawn over the grid lines would make the screen
        // differ.
        w->grid_Click();
        const QPoint o = canvas()->ClientOrigin();
        // What the screen shows of the canvas's client area, against the kept image.
        auto screenIsKeptImage = [&] {
            // The screen's client area, cut at the client origin to the kept image's size, is
            // compared with the kept image pixel for pixel.
            const QImage screen = canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            return screen.copy(QRect(o, canvas()->Image().size())) ==
                   canvas()->Image().convertToFormat(QImage::Format_RGB32);
        };
        // The click gives the canvas the focus but draws no outline.
        QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(100, 100) + o);
        tick();
        QVERIFY(canvas()->hasFocus());
        QVERIFY(screenIsKeptImage());
        QTest::mouseClick(canvas(), Qt::RightButton, {}, QPoint(100, 100) + o);
        tick();
        QVERIFY(screenIsKeptImage());

        // A key brings the outline; the next press takes it away again.
        QTest::keyClick(canvas(), Qt::Key_Right);
        QVERIFY(!screenIsKeptImage());
        QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(5, 5) + o);
        QVERIFY(screenIsKeptImage());
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, QPoint(5, 5) + o);
        tick();
        QVERIFY(screenIsKeptImage());
    }

    void exitAndTheFrameCloseTheirPalette() {
        QPointer<OptionDialog1> palette = w->findChild<OptionDialog1*>();
        QVERIFY(palette);
        // The exit handler hides the window. The palette is destroyed later, hence QTRY, and
        // PaletteOpen falls to 0.
        w->end_Click();
        QVERIFY(!w->isVisible());
        QTRY_VERIFY(palette.isNull());
        QCOMPARE(Module1::PaletteOpen, std::int16_t(0));

        // A second window, held in w like the first, checks the same for a close through the
        // frame.
        w = std::make_unique<Dovrane>();
        w->show();
        palette = w->findChild<OptionDialog1*>();
        QVERIFY(palette);
        // close() returns true only if the window accepted the close.
        QVERIFY(w->close()); // as through the frame's close box
        QTRY_VERIFY(palette.isNull());
    }
};

// QTEST_MAIN builds a full application object, which the widgets under test need.
QTEST_MAIN(TestEditor)
#include "test_editor.moc"
