// The drawing tools through their keys and the real widgets: the shapes they
// draw with either button and with mirror painting, their previews and Esc,
// the eyedropper, the selection's moves, cut, copy and paste through the
// clipboard between two windows, the flips, one named step per gesture, and
// the keys that keep their old meaning while nothing is selected.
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

#include <QClipboard>
#include <QCursor>
#include <QHelpEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QPaintEvent>
#include <QToolTip>
#include <QtTest>

#include <memory>

using namespace dovrane;
using namespace dovrane::test;

namespace {

constexpr std::int32_t Back = Dovrane::CanvasBackColor;
constexpr std::int32_t Red = 0x000000FF;
constexpr std::int32_t Blue = 0x00FF0000;
constexpr std::int32_t White = 0x00FFFFFF;
const Brush Painting{Red, 7}; // the palette's brick in these tests

const char* const ToolNames[] = {"pen",  "line",   "rectangle", "frame",
                                 "fill", "select", "eyedropper"};

Brick BrickIn(int column, int row, std::int32_t color, std::uint8_t hardness) {
    return PlacedBrick(SlotOf(column, row), Brush{color, hardness});
}

// A red brick of hardness 3 and a blue one of hardness 5 in two cells.
BrickTable RedAndBlue(int redColumn, int redRow, int blueColumn, int blueRow) {
    BrickTable t{};
    t[static_cast<std::size_t>(SlotOf(redColumn, redRow))] = BrickIn(redColumn, redRow, Red, 3);
    t[static_cast<std::size_t>(SlotOf(blueColumn, blueRow))] =
        BrickIn(blueColumn, blueRow, Blue, 5);
    return t;
}

// The slots from (column0, row0) to (column1, row1); with edge, only those
// on the rectangle's edge.
QList<int> Cells(int column0, int row0, int column1, int row1, bool edge = false) {
    QList<int> cells;
    for (int r = row0; r <= row1; ++r)
        for (int c = column0; c <= column1; ++c)
            if (!edge || r == row0 || r == row1 || c == column0 || c == column1)
                cells << SlotOf(c, r);
    return cells;
}
QList<int> Mirrored(QList<int> cells) {
    for (qsizetype i = 0, n = cells.size(); i < n; ++i)
        if (!cells.contains(MirroredSlot(cells[i])))
            cells << MirroredSlot(cells[i]);
    return cells;
}

// A stage to erase from: a white brick of hardness 2 in every cell, and a
// red column 5 of hardness 9 that bounds a fill.
BrickTable FullStage() {
    BrickTable t{};
    for (int k = 0; k < GridCellCount; ++k)
        t[static_cast<std::size_t>(k)] =
            ColumnOf(k) == 5 ? PlacedBrick(k, Brush{Red, 9}) : PlacedBrick(k, Brush{White, 2});
    return t;
}

} // namespace

class TestTools : public QObject, protected EditorFixture {
    Q_OBJECT

    Canvas* canvas() const { return CanvasOf(w); }
    StageDocument* document() const { return DocumentOf(w); }
    // A key typed into the active editor window, where the menus' keys act.
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(w.get(), k, m);
    }
    void canvasKey(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(canvas(), k, m);
    }
    void drag(Qt::MouseButton button, QPointF from, QPointF to) {
        const int held = button == Qt::LeftButton ? 1 : 2;
        Press(canvas(), button, from.x(), from.y());
        Move(canvas(), held, (from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
        Move(canvas(), held, to.x(), to.y());
        Release(canvas(), button, to.x(), to.y());
    }
    void click(double x, double y) { drag(Qt::LeftButton, {x, y}, {x, y}); }
    void setStage(const BrickTable& table) {
        document()->Replace(table, QString());
        tick();
    }
    // The canvas's client area as the screen shows it: the kept image with
    // whatever the tools draw over it.
    static QImage ScreenOf(Canvas* c) {
        return c->grab()
            .toImage()
            .convertToFormat(QImage::Format_RGB32)
            .copy(QRect(c->ClientOrigin(), c->Image().size()));
    }
    std::int32_t shown(int x, int y) const { return FromQColor(ScreenOf(canvas()).pixel(x, y)); }
    bool screenIsKeptImage() const {
        return ScreenOf(canvas()) == canvas()->Image().convertToFormat(QImage::Format_RGB32);
    }
    QString lastStep() const { return document()->History().undoText(); }
    int steps() const { return document()->History().count(); }
    QStringList checkedTools() const {
        QStringList checked;
        for (const char* name : ToolNames)
            if (ItemOf(w, name)->Action()->isChecked())
                checked << QString::fromLatin1(name);
        return checked;
    }

  private slots:
    void initTestCase() { RegisterFontSubstitutions(); }

    void init() {
        QVERIFY(OpenEditor());
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        Module1::SetBrush(Painting);
        QCursor::setPos(0, 0); // not over the canvas
    }

    void cleanup() {
        CloseEditor();
        QGuiApplication::clipboard()->clear();
    }

    // Each tool from its key, with either button and with mirror painting:
    // exactly the cells it names change, as one step with the tool's name,
    // which undo takes back whole.
    void eachToolDrawsItsCellsAsOneStep_data() {
        QTest::addColumn<int>("toolKey");
        QTest::addColumn<bool>("erasing");
        QTest::addColumn<bool>("mirror");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QList<int>>("cells");
        QTest::addColumn<QString>("step");
        const QString pen = QStringLiteral("ブロックの編集"), line = QStringLiteral("直線"),
                      rectangle = QStringLiteral("四角形"), frame = QStringLiteral("四角形の枠"),
                      fill = QStringLiteral("塗りつぶし");
        // Placing, on an empty stage.
        QTest::newRow("pen, a click") << int(Qt::Key_B) << false << false << QPoint(45, 23)
                                      << QPoint(45, 23) << QList<int>{25} << pen;
        QTest::newRow("pen on axis column 5, mirrored")
            << int(Qt::Key_B) << false << true << QPoint(155, 5) << QPoint(155, 5)
            << QList<int>{5, 6} << pen;
        QTest::newRow("line") << int(Qt::Key_L) << false << false << QPoint(5, 25)
                              << QPoint(125, 25) << Cells(0, 2, 4, 2) << line;
        QTest::newRow("line along the bottom edge")
            << int(Qt::Key_L) << false << false << QPoint(0, 399) << QPoint(359, 399)
            << Cells(0, 39, 11, 39) << line;
        QTest::newRow("line from off the grid")
            << int(Qt::Key_L) << false << false << QPoint(-50, 5) << QPoint(65, 5)
            << Cells(0, 0, 2, 0) << line;
        QTest::newRow("rectangle") << int(Qt::Key_R) << false << false << QPoint(35, 25)
                                   << QPoint(95, 45) << Cells(1, 2, 3, 4) << rectangle;
        QTest::newRow("one-cell rectangle") << int(Qt::Key_R) << false << false << QPoint(35, 25)
                                            << QPoint(40, 28) << QList<int>{25} << rectangle;
        QTest::newRow("rectangle dragged off the grid")
            << int(Qt::Key_R) << false << false << QPoint(335, 385) << QPoint(500, 500)
            << QList<int>{467, 479} << rectangle;
        QTest::newRow("rectangle pressed off the grid: nothing")
            << int(Qt::Key_R) << false << false << QPoint(365, 5) << QPoint(35, 25) << QList<int>{}
            << QString();
        QTest::newRow("border") << int(Qt::Key_O) << false << false << QPoint(35, 25)
                                << QPoint(125, 55) << Cells(1, 2, 4, 5, true) << frame;
        QTest::newRow("border across the axis, mirrored onto itself")
            << int(Qt::Key_O) << false << true << QPoint(125, 5) << QPoint(215, 25)
            << Cells(4, 0, 7, 2, true) << frame;
        QTest::newRow("fill of the empty stage")
            << int(Qt::Key_F) << false << false << QPoint(45, 23) << QPoint(45, 23)
            << Cells(0, 0, 11, 39) << fill;
        // Erasing, from FullStage().
        QTest::newRow("pen, an erasing drag") << int(Qt::Key_B) << true << false << QPoint(5, 5)
                                              << QPoint(65, 5) << Cells(0, 0, 2, 0) << pen;
        QTest::newRow("line erasing, mirrored")
            << int(Qt::Key_L) << true << true << QPoint(5, 15) << QPoint(65, 15)
            << Mirrored(Cells(0, 1, 2, 1)) << line;
        QTest::newRow("rectangle erasing") << int(Qt::Key_R) << true << false << QPoint(5, 5)
                                           << QPoint(35, 15) << Cells(0, 0, 1, 1) << rectangle;
        QTest::newRow("border erasing, mirrored")
            << int(Qt::Key_O) << true << true << QPoint(0, 0) << QPoint(89, 29)
            << Mirrored(Cells(0, 0, 2, 2, true)) << frame;
        QTest::newRow("fill erasing, bounded by another colour")
            << int(Qt::Key_F) << true << false << QPoint(15, 5) << QPoint(15, 5)
            << Cells(0, 0, 4, 39) << fill;
        QTest::newRow("fill erasing, bounded, mirrored")
            << int(Qt::Key_F) << true << true << QPoint(15, 5) << QPoint(15, 5)
            << Mirrored(Cells(0, 0, 4, 39)) << fill;
    }
    void eachToolDrawsItsCellsAsOneStep() {
        QFETCH(int, toolKey);
        QFETCH(bool, erasing);
        QFETCH(bool, mirror);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QList<int>, cells);
        QFETCH(QString, step);
        const BrickTable start = erasing ? FullStage() : BrickTable{};
        setStage(start);
        const int stepsBefore = steps();
        key(static_cast<Qt::Key>(toolKey));
        if (mirror)
            key(Qt::Key_M);
        const int tool = toolKey == Qt::Key_B   ? 0
                         : toolKey == Qt::Key_L ? 1
                         : toolKey == Qt::Key_R ? 2
                         : toolKey == Qt::Key_O ? 3
                                                : 4;
        QCOMPARE(checkedTools(), QStringList{QString::fromLatin1(ToolNames[tool])});
        QCOMPARE(ItemOf(w, "mirror")->Action()->isChecked(), mirror);

        drag(erasing ? Qt::RightButton : Qt::LeftButton, from, to);
        const BrickTable after = w->brickTable();
        for (int k = 0; k < SlotCount; ++k) {
            const auto slot = static_cast<std::size_t>(k);
            const Brick expected = !cells.contains(k) ? start[slot]
                                   : erasing          ? Brick{}
                                                      : PlacedBrick(k, Painting);
            QVERIFY2(after[slot] == expected, qPrintable(QString::number(k)));
        }
        QCOMPARE(steps(), stepsBefore + (cells.isEmpty() ? 0 : 1));
        if (!cells.isEmpty())
            QCOMPARE(lastStep(), step);
        tick();
        QCOMPARE(canvas()->Image(), FreshRedraw(after, false));
        w->undo_Click();
        QCOMPARE(w->brickTable(), start);
        w->redo_Click();
        QCOMPARE(w->brickTable(), after);
    }

    // A line or a rectangle shows over the canvas while it is dragged and
    // enters the stage only with the release; Esc drops it.
    void shapesArePreviewedUntilReleaseAndEscDropsThem() {
        key(Qt::Key_L);
        key(Qt::Key_M);
        QCoreApplication::processEvents();
        Press(canvas(), Qt::LeftButton, 5, 5);
        Move(canvas(), 1, 125, 5);
        QCOMPARE(w->brickTable(), BrickTable{});
        QCOMPARE(steps(), 0);
        QVERIFY(BoxIs(canvas(), 0, 0, 360, 400, Back)); // not in the kept image
        for (int x : {15, 125, 345, 225})               // the line and its mirror image
            QCOMPARE(shown(x, 5), Red);
        QCOMPARE(shown(165, 5), Back);
        Move(canvas(), 1, 65, 5); // drawn back: the cells beyond show as they are
        QCOMPARE(shown(125, 5), Back);
        QCOMPARE(shown(295, 5), Red);
        Release(canvas(), Qt::LeftButton, 65, 5);
        QCOMPARE(w->brickTable()[2], PlacedBrick(2, Painting));
        QCOMPARE(w->brickTable()[9], PlacedBrick(9, Painting));
        QCOMPARE(w->brickTable()[3], Brick{});
        tick();
        key(Qt::Key_M);
        QVERIFY(screenIsKeptImage());

        // An erasing rectangle shows the bricks it would take away as gone.
        key(Qt::Key_R);
        Press(canvas(), Qt::RightButton, 5, 5);
        Move(canvas(), 2, 65, 15);
        QCOMPARE(shown(15, 5), Back);
        QCOMPARE(Pixel(canvas(), 15, 5), Red);
        canvasKey(Qt::Key_Escape);
        QVERIFY(screenIsKeptImage());
        Move(canvas(), 2, 95, 15);
        QVERIFY(screenIsKeptImage());
        Release(canvas(), Qt::RightButton, 95, 15);
        QCOMPARE(w->brickTable()[0], PlacedBrick(0, Painting));
        QCOMPARE(steps(), 1);

        // A release that goes elsewhere: the next move without a button ends
        // the shape unplaced.
        Press(canvas(), Qt::LeftButton, 5, 25);
        Move(canvas(), 1, 95, 45);
        QCOMPARE(shown(45, 35), Red);
        Move(canvas(), 0, 100, 50);
        QVERIFY(screenIsKeptImage());
        QCOMPARE(steps(), 1);
        QCOMPARE(w->brickTable()[SlotOf(1, 3)], Brick{});
    }

    // The eyedropper, or Ctrl+click with any tool, makes the clicked brick's
    // colour and hardness the palette's, as a swatch and the hardness list
    // would; it changes no cell.
    void theEyedropperTakesABricksSettingsIntoThePalette() {
        BrickTable t{};
        t[25] = BrickIn(1, 2, 0x00123456, 17);
        t[30] = Brick{180, 20, 30, 10, Blue, 200}; // from a file: beyond the palette's 30
        setStage(t);
        auto* palette = w->findChild<OptionDialog1*>();
        QVERIFY(palette);
        key(Qt::Key_I);
        QCOMPARE(checkedTools(), QStringList{QStringLiteral("eyedropper")});
        click(45, 23);
        QCOMPARE(Module1::CurrentColor, 0x00123456);
        QCOMPARE(Module1::CurrentHardness, std::uint8_t(17));
        QCOMPARE(palette->Picture1->BackColor(), 0x00123456);
        QCOMPARE(palette->Hardness->ListIndex(), 16);
        click(15, 5); // no brick: nothing changes
        QCOMPARE(Module1::CurrentColor, 0x00123456);
        click(195, 25);
        QCOMPARE(Module1::CurrentColor, Blue);
        QCOMPARE(Module1::CurrentHardness, std::uint8_t(30));
        QCOMPARE(palette->Hardness->ListIndex(), 29);

        key(Qt::Key_F);
        Press(canvas(), Qt::LeftButton, 45, 23, Qt::ControlModifier);
        Move(canvas(), 1, 15, 5);
        Release(canvas(), Qt::LeftButton, 15, 5);
        QCOMPARE(Module1::CurrentColor, 0x00123456);
        QCOMPARE(palette->Picture1->BackColor(), 0x00123456);
        QCOMPARE(w->brickTable(), t);
        QCOMPARE(steps(), 1); // only the stage set up

        // With the palette closed the setting is taken all the same.
        palette->close();
        FlushDeletes();
        key(Qt::Key_B);
        Press(canvas(), Qt::LeftButton, 195, 25, Qt::ControlModifier);
        Release(canvas(), Qt::LeftButton, 195, 25);
        QCOMPARE(Module1::CurrentColor, Blue);
        QCOMPARE(w->brickTable(), t);
    }

    // Mirror painting draws its axis over the canvas, never into it, and a
    // drag's second half is in the same step.
    void mirrorShowsItsAxisAndItsHalfIsInTheSameStep() {
        key(Qt::Key_M);
        QVERIFY(ItemOf(w, "mirror")->Action()->isChecked());
        QCoreApplication::processEvents();
        QCOMPARE(shown(180, 200), FromQColor(Qt::red));
        QCOMPARE(Pixel(canvas(), 180, 200), Back);
        drag(Qt::LeftButton, {5, 5}, {65, 5});
        QCOMPARE(steps(), 1);
        BrickTable both{};
        for (int k : {0, 1, 2, 11, 10, 9})
            both[static_cast<std::size_t>(k)] = PlacedBrick(k, Painting);
        QCOMPARE(w->brickTable(), both);
        w->undo_Click();
        QCOMPARE(w->brickTable(), BrickTable{});
        key(Qt::Key_M);
        QVERIFY(!ItemOf(w, "mirror")->Action()->isChecked());
        tick();
        QVERIFY(screenIsKeptImage());
    }

    // A drag selects a rectangle of cells, outlined over the canvas; a drag
    // inside it, or Ctrl with an arrow, moves its bricks (and only those,
    // mirror painting or not); Esc lets go of it.
    void theSelectionMovesItsBricks() {
        BrickTable t = RedAndBlue(1, 1, 3, 2);
        t[0] = BrickIn(0, 0, White, 1); // outside the selection
        setStage(t);
        key(Qt::Key_M);
        key(Qt::Key_S);
        QVERIFY(!ItemOf(w, "cut")->Action()->isEnabled());
        drag(Qt::LeftButton, {35, 15}, {95, 25});
        for (const char* item : {"cut", "copy", "erase"})
            QVERIFY(ItemOf(w, item)->Action()->isEnabled());
        QCOMPARE(steps(), 1); // selecting is no edit
        const std::int32_t outline = shown(30, 15);
        QVERIFY(outline == White || outline == 0);
        QCOMPARE(Pixel(canvas(), 30, 15), Back);

        drag(Qt::LeftButton, {45, 15}, {165, 45}); // four columns right, three rows down
        BrickTable moved = RedAndBlue(5, 4, 7, 5);
        moved[0] = t[0];
        QCOMPARE(w->brickTable(), moved);
        QCOMPARE(lastStep(), QStringLiteral("移動"));
        tick();
        QCOMPARE(canvas()->Image(), FreshRedraw(moved, false));

        canvasKey(Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(w->brickTable()[SlotOf(6, 4)], BrickIn(6, 4, Red, 3));
        QCOMPARE(steps(), 3);
        for (int i = 0; i < 10; ++i) // stops at the grid's edge
            canvasKey(Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(w->brickTable()[SlotOf(9, 4)], BrickIn(9, 4, Red, 3));
        QCOMPARE(w->brickTable()[SlotOf(11, 5)], BrickIn(11, 5, Blue, 5));
        QCOMPARE(steps(), 6);
        // The arrows alone move the keyboard's cursor, not the selection.
        const int cursor = WorkspaceOf(w)->Editing().CursorSlot();
        canvasKey(Qt::Key_Down);
        QCOMPARE(WorkspaceOf(w)->Editing().CursorSlot(), cursor + GridColumns);
        QCOMPARE(steps(), 6);

        // A move dropped with Esc leaves everything where it was.
        const BrickTable before = w->brickTable();
        Press(canvas(), Qt::LeftButton, 275, 45);
        Move(canvas(), 1, 5, 5);
        canvasKey(Qt::Key_Escape);
        Release(canvas(), Qt::LeftButton, 5, 5);
        QCOMPARE(w->brickTable(), before);
        QVERIFY(ItemOf(w, "cut")->Action()->isEnabled());

        canvasKey(Qt::Key_Escape);
        QVERIFY(!ItemOf(w, "cut")->Action()->isEnabled());
        key(Qt::Key_M); // the mirror's axis goes too
        tick();
        QVERIFY(screenIsKeptImage());
        for (int i = 0; i < 5; ++i)
            w->undo_Click();
        QCOMPARE(w->brickTable(), t);

        // Another tool lets go of the selection, and its outline goes.
        drag(Qt::LeftButton, {35, 15}, {95, 25});
        QVERIFY(ItemOf(w, "cut")->Action()->isEnabled());
        key(Qt::Key_B);
        QVERIFY(!ItemOf(w, "cut")->Action()->isEnabled());
        tick();
        QVERIFY(screenIsKeptImage());
    }

    // Cut, copy and paste go through the system clipboard: the cells in our
    // own form and stage records as text; a second editor pastes them where
    // they were copied from, or at the pointer, until Enter or a click.
    void cutCopyAndPasteRoundTripBetweenTwoWindows() {
        const BrickTable t = RedAndBlue(1, 1, 3, 2);
        setStage(t);
        key(Qt::Key_S);
        drag(Qt::LeftButton, {35, 15}, {95, 25});
        key(Qt::Key_Insert, Qt::ControlModifier);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data && data->hasFormat(QStringLiteral("application/x-dovrane-cells")));
        QCOMPARE(data->text(), QStringLiteral("3,255,10,30,30,10\r\n5,16711680,10,30,90,20\r\n"));
        QCOMPARE(w->brickTable(), t);

        Dovrane other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        Canvas* otherCanvas = CanvasOf(&other);
        QTest::keyClick(&other, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(ItemOf(&other, "select")->Action()->isChecked());
        QCOMPARE(other.brickTable(), BrickTable{}); // floating, not yet placed
        QCOMPARE(FromQColor(ScreenOf(otherCanvas).pixel(45, 15)), Red);
        QTest::keyClick(otherCanvas, Qt::Key_Return);
        QCOMPARE(other.brickTable(), t);
        QCOMPARE(DocumentOf(&other)->History().undoText(), QStringLiteral("貼り付け"));
        QVERIFY(ItemOf(&other, "copy")->Action()->isEnabled()); // the paste is selected

        // Shift+Insert; the paste follows the pointer and a click places it.
        QTest::keyClick(&other, Qt::Key_Insert, Qt::ShiftModifier);
        Move(otherCanvas, 0, 215, 205);
        QCOMPARE(FromQColor(ScreenOf(otherCanvas).pixel(215, 205)), Red);
        Press(otherCanvas, Qt::LeftButton, 215, 205);
        Release(otherCanvas, Qt::LeftButton, 215, 205);
        QCOMPARE(other.brickTable()[SlotOf(7, 20)], BrickIn(7, 20, Red, 3));
        QCOMPARE(other.brickTable()[SlotOf(9, 21)], BrickIn(9, 21, Blue, 5));
        // Esc drops a paste.
        const int otherSteps = DocumentOf(&other)->History().count();
        QTest::keyClick(&other, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(otherCanvas, Qt::Key_Escape);
        QVERIFY(!ItemOf(&other, "copy")->Action()->isEnabled());
        QCOMPARE(DocumentOf(&other)->History().count(), otherSteps);

        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        key(Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(w->brickTable(), BrickTable{});
        QCOMPARE(lastStep(), QStringLiteral("切り取り"));
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(
            QStringLiteral("application/x-dovrane-cells")));
    }

    // Stage records pasted from elsewhere land by their X and Y, whatever
    // the order of the lines; text without one is refused.
    void textFromElsewhereIsPastedByPositionOrRefused() {
        QGuiApplication::clipboard()->setText(
            QStringLiteral("notes\n5,65280,10,30,150,70\n3,255,10,30,90,50\n"));
        key(Qt::Key_V, Qt::ControlModifier);
        canvasKey(Qt::Key_Enter);
        BrickTable expected{};
        expected[SlotOf(3, 5)] = BrickIn(3, 5, Red, 3);
        expected[SlotOf(5, 7)] = BrickIn(5, 7, 0x0000FF00, 5);
        QCOMPARE(w->brickTable(), expected);

        canvasKey(Qt::Key_Escape);
        QGuiApplication::clipboard()->setText(QStringLiteral("hello\n0,255,10,30,0,0\n"));
        MessageCatcher catcher;
        key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(catcher.texts,
                 QStringList{QStringLiteral("貼り付けられるブロックがありません。")});
        tick();
        QVERIFY(screenIsKeptImage()); // nothing floats
        QCOMPARE(steps(), 1);
    }

    // A clipboard of more than 1 MB is refused with a message before any of
    // it is converted or read as stage records: 50 MB of text (a record
    // first, so that it would paste if it were read), 50 MB in our own form,
    // and text a byte over 1 MB; one of 1 MB still pastes.
    void aPasteOfMoreThanAMegabyteIsRefused_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("pastes");
        const QByteArray text = "text/plain", cells = "application/x-dovrane-cells";
        QTest::newRow("50 MB of text") << text << qsizetype(50 << 20) << false;
        QTest::newRow("50 MB of cells") << cells << qsizetype(50 << 20) << false;
        QTest::newRow("text a byte over 1 MB") << text << qsizetype((1 << 20) + 1) << false;
        QTest::newRow("text of 1 MB") << text << qsizetype(1 << 20) << true;
    }
    void aPasteOfMoreThanAMegabyteIsRefused() {
        QFETCH(QByteArray, format);
        QFETCH(qsizetype, size);
        QFETCH(bool, pastes);
        QByteArray bytes = format == "text/plain" ? QByteArray("5,255,10,30,90,50\n")
                                                  : QByteArray("dovrane-cells 1\n");
        bytes.append(size - bytes.size(), ' ');
        auto* data = new QMimeData;
        if (format == "text/plain")
            data->setText(QString::fromLatin1(bytes));
        else
            data->setData(QString::fromLatin1(format), bytes);
        bytes.clear();
        QGuiApplication::clipboard()->setMimeData(data);
        MessageCatcher catcher;
        key(Qt::Key_V, Qt::ControlModifier);
        if (pastes) {
            QVERIFY(catcher.texts.isEmpty());
            canvasKey(Qt::Key_Enter);
            QCOMPARE(w->brickTable()[static_cast<std::size_t>(SlotOf(3, 5))].Hardness, 5);
            return;
        }
        QCOMPARE(catcher.texts, QStringList{QStringLiteral("貼り付けるデータが大きすぎます。")});
        tick();
        QVERIFY(screenIsKeptImage()); // nothing floats
        QCOMPARE(steps(), 0);
    }

    // While nothing is selected, Ctrl+C opens the palette and Delete erases
    // at the keyboard's cursor, as they always have; with a selection they
    // copy it and empty it. The menu item 色の設定 always opens the palette.
    void ctrlCAndDeleteKeepTheirMeaningWhileNothingIsSelected() {
        w->findChild<OptionDialog1*>()->close();
        FlushDeletes();
        QCOMPARE(Module1::PaletteOpen, std::int16_t(0));
        key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Module1::PaletteOpen, std::int16_t(-1));
        w->findChild<OptionDialog1*>()->close();
        FlushDeletes();
        Module1::SetBrush(Painting); // the palette started at its own hardness

        click(45, 23); // a brick, and the keyboard's cursor, on cell 25
        canvasKey(Qt::Key_Delete);
        QCOMPARE(w->brickTable()[25], Brick{});
        click(45, 23);
        click(5, 5);
        click(35, 5);
        const int before = steps();

        key(Qt::Key_S);
        drag(Qt::LeftButton, {5, 5}, {35, 5});
        canvasKey(Qt::Key_Down);
        canvasKey(Qt::Key_Down);
        canvasKey(Qt::Key_Right); // the keyboard's cursor on cell 25, outside the selection
        QCOMPARE(WorkspaceOf(w)->Editing().CursorSlot(), 25);
        key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Module1::PaletteOpen, std::int16_t(0));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("7,255,10,30,0,0\r\n7,255,10,30,30,0\r\n"));
        canvasKey(Qt::Key_Delete);
        QCOMPARE(w->brickTable()[0], Brick{});
        QCOMPARE(w->brickTable()[1], Brick{});
        QCOMPARE(w->brickTable()[25], PlacedBrick(25, Painting)); // the cursor's cell stays
        QCOMPARE(steps(), before + 1);
        QCOMPARE(lastStep(), QStringLiteral("削除"));

        ItemOf(w, "colorDialog")->Action()->trigger();
        QCOMPARE(Module1::PaletteOpen, std::int16_t(-1));
    }

    // Flips turn over the selection, or the whole stage when there is none.
    void flipsTurnTheSelectionOrTheWholeStage() {
        const BrickTable t = RedAndBlue(0, 0, 2, 1);
        setStage(t);
        ItemOf(w, "flipHorizontal")->Action()->trigger();
        QCOMPARE(w->brickTable(), RedAndBlue(11, 0, 9, 1));
        QCOMPARE(lastStep(), QStringLiteral("左右反転"));

        key(Qt::Key_S);
        drag(Qt::LeftButton, {275, 5}, {355, 15});
        ItemOf(w, "flipVertical")->Action()->trigger();
        QCOMPARE(w->brickTable(), RedAndBlue(11, 1, 9, 0));
        QCOMPARE(lastStep(), QStringLiteral("上下反転"));
        w->undo_Click();
        w->undo_Click();
        QCOMPARE(w->brickTable(), t);
    }

    // The keys of the keyboard's cursor do what the pen does whatever the
    // tool, and make the pen's steps.
    void theKeyboardKeepsThePensMeaningWhateverTheTool() {
        key(Qt::Key_L);
        canvasKey(Qt::Key_Space);
        QCOMPARE(w->brickTable()[0], PlacedBrick(0, Painting));
        QCOMPARE(lastStep(), QStringLiteral("ブロックの編集"));
        key(Qt::Key_S);
        drag(Qt::LeftButton, {35, 15}, {95, 25});
        canvasKey(Qt::Key_Right);
        canvasKey(Qt::Key_Return); // no paste floats: Enter places at the cursor
        QCOMPARE(WorkspaceOf(w)->Editing().CursorSlot(), SlotOf(2, 1));
        QCOMPARE(w->brickTable()[SlotOf(2, 1)], PlacedBrick(SlotOf(2, 1), Painting));
        QCOMPARE(lastStep(), QStringLiteral("ブロックの編集"));
        canvasKey(Qt::Key_Backspace);
        QCOMPARE(w->brickTable()[SlotOf(2, 1)], Brick{});
        QCOMPARE(steps(), 3);
    }

    // 元に戻す and やり直し name the step they take back or bring back.
    void theHistoryItemsNameTheirStep() {
        QMenu* edit = w->menuBar()->actions()[2]->menu();
        QVERIFY(edit->toolTipsVisible());
        key(Qt::Key_O);
        drag(Qt::LeftButton, {5, 5}, {95, 45});
        QAction* undo = ItemOf(w, "undo")->Action();
        QAction* redo = ItemOf(w, "redo")->Action();
        QCOMPARE(undo->toolTip(), QStringLiteral("元に戻す: 四角形の枠"));
        w->undo_Click();
        QCOMPARE(redo->toolTip(), QStringLiteral("やり直し: 四角形の枠"));
        QVERIFY(!undo->toolTip().contains(QStringLiteral("四角形")));
        // As the open menu shows it.
        edit->popup(QPoint(300, 300));
        QVERIFY(QTest::qWaitForWindowExposed(edit));
        const QPoint at = edit->actionGeometry(redo).center();
        QHelpEvent help(QEvent::ToolTip, at, edit->mapToGlobal(at));
        QApplication::sendEvent(edit, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("やり直し: 四角形の枠"));
        edit->hide();
    }

    // The tool keys act from the palette too.
    void theToolKeysWorkFromThePalette() {
        auto* palette = w->findChild<OptionDialog1*>();
        palette->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(palette));
        QTest::keyClick(palette, Qt::Key_L);
        QTest::keyClick(palette, Qt::Key_M);
        QCOMPARE(checkedTools(), QStringList{QStringLiteral("line")});
        QVERIFY(ItemOf(w, "mirror")->Action()->isChecked());
        // And the menu items do what the keys do; the checked one stays checked.
        ItemOf(w, "fill")->Action()->trigger();
        ItemOf(w, "fill")->Action()->trigger();
        QCOMPARE(checkedTools(), QStringList{QStringLiteral("fill")});
        ItemOf(w, "mirror")->Action()->trigger();
        QVERIFY(!ItemOf(w, "mirror")->Action()->isChecked());
        click(45, 23);
        QCOMPARE(w->brickTable()[0], PlacedBrick(0, Painting)); // the fill of the empty stage
        QCOMPARE(w->brickTable()[479], PlacedBrick(479, Painting));
    }

    // A fill repaints the cells it changed and nothing else.
    void aFillRepaintsOnlyWhatChanged() {
        BrickTable t{};
        QList<int> ring = Cells(0, 0, 2, 2, true);
        for (int k : ring)
            t[static_cast<std::size_t>(k)] = PlacedBrick(k, Brush{Blue, 4});
        setStage(t);
        key(Qt::Key_F);
        QCoreApplication::processEvents();
        PaintRecorder recorder;
        canvas()->installEventFilter(&recorder);
        click(45, 15);
        tick();
        QCoreApplication::processEvents();
        canvas()->removeEventFilter(&recorder);
        QCOMPARE(w->brickTable()[SlotOf(1, 1)], BrickIn(1, 1, Red, 7));
        const QPoint o = canvas()->ClientOrigin();
        QVERIFY(recorder.painted.contains(QRect(QPoint(31, 11), QPoint(59, 19)).translated(o)));
        QVERIFY(!recorder.painted.contains(QPoint(15, 5) + o));
        QVERIFY(!recorder.painted.contains(QPoint(200, 200) + o));
    }
};

QTEST_MAIN(TestTools)
#include "test_tools.moc"
