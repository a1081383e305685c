// The canvas at 2x to 4x on a 1280 x 1024 screen: what it shows is the 1x
// canvas scaled, the mouse and the tools land in the cell of the pixel they
// point at, the window fits each zoom and the screen, the keyboard's cell
// scrolls into sight, and the zoom is kept (a hostile kept value ignored).
#include "Dovrane.h"
#include "EditingController.h"
#include "EditorFixture.h"
#include "Fonts.h"
#include "FormControls.h"
#include "MenuItem.h"
#include "Module1.h"
#include "SettingsFolder.h"
#include "ToolPreview.h"
#include "UiTest.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest>

#include <functional>
#include <vector>

using namespace dovrane;
using namespace dovrane::test;

namespace {

constexpr std::int32_t Red = 0x000000FF;
const Brush Painting{0x0000FF00, 7};

// A brick in every cell in seven colours and all hardnesses, and the hidden
// slot's brick off the grid's lines.
BrickTable FullStage() {
    BrickTable t{};
    for (int k = 0; k < GridCellCount; ++k) {
        const Brush brush{static_cast<std::int32_t>(0x00102030u * static_cast<unsigned>(k % 7 + 1)),
                          static_cast<std::uint8_t>(k % 30 + 1)};
        t[static_cast<std::size_t>(k)] = PlacedBrick(k, brush);
    }
    t[480] = Brick{101, 203, 17, 5, Red, 4};
    return t;
}

// A few bricks to erase from and to pick and move: a red 3 x 2 block at
// columns 1..3, rows 1..2, and one brick in cell 0.
BrickTable SomeBricks() {
    BrickTable t{};
    for (int row = 1; row <= 2; ++row)
        for (int column = 1; column <= 3; ++column)
            t[static_cast<std::size_t>(SlotOf(column, row))] =
                PlacedBrick(SlotOf(column, row), Brush{Red, 5});
    t[0] = PlacedBrick(0, Brush{0x00FF0000, 12});
    return t;
}

// The canvas's client area as the widget paints it, grabbed from the widget.
QImage Shown(Canvas* canvas) {
    return canvas->grab(QRect(canvas->ClientOrigin(), canvas->Image().size() * canvas->Zoom()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Empty when every pixel of `zoomed` is the pixel of `one` that it comes
// from at zoom k; else where the first one differs.
QString ScaledDifference(const QImage& zoomed, const QImage& one, int k) {
    if (zoomed.size() != one.size() * k)
        return QStringLiteral("size %1 x %2").arg(zoomed.width()).arg(zoomed.height());
    for (int y = 0; y < zoomed.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(zoomed.constScanLine(y));
        const auto* from = reinterpret_cast<const QRgb*>(one.constScanLine(y / k));
        for (int x = 0; x < zoomed.width(); ++x)
            if (row[x] != from[x / k])
                return QStringLiteral("pixel (%1, %2) at %3x").arg(x).arg(y).arg(k);
    }
    return {};
}

bool SameBrush(const Brush& a, const Brush& b) {
    return a.Color == b.Color && a.Hardness == b.Hardness;
}

QWheelEvent Wheel(Canvas* canvas, int delta, Qt::KeyboardModifiers modifiers) {
    const QPointF at(100, 100);
    return QWheelEvent(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                       modifiers, Qt::NoScrollPhase, false);
}

} // namespace

class TestZoom : public QObject, protected EditorFixture {
    Q_OBJECT

    SettingsFolder settings_;

    Canvas* canvas() const { return CanvasOf(w); }
    // The view that holds the canvas above 1x, if there is one.
    QScrollArea* view() const {
        for (auto* area : w->findChildren<QScrollArea*>(QStringLiteral("CanvasView")))
            if (area->widget() == canvas())
                return area;
        return nullptr;
    }
    FormLabel* hint() const { return Child<FormLabel>(w, "Label1"); }
    void setStage(const BrickTable& table) {
        DocumentOf(w)->Replace(table, QString());
        tick();
    }
    // A point of the 1x canvas as the pointer reaches it at zoom k: the
    // middle of its block.
    static QPointF At(QPointF p, int k) { return p * k + QPointF(k / 2, k / 2); }
    // A drag at zoom k between two points of the 1x canvas. With
    // snapBeforeRelease_, the screen is grabbed into snap_ while it is held.
    void drag(int k, QPointF from, QPointF to, Qt::MouseButton button = Qt::LeftButton) {
        const int held = button == Qt::LeftButton ? 1 : 2;
        Press(canvas(), button, At(from, k).x(), At(from, k).y());
        Move(canvas(), held, At((from + to) / 2, k).x(), At((from + to) / 2, k).y());
        Move(canvas(), held, At(to, k).x(), At(to, k).y());
        snap_ = QImage();
        if (snapBeforeRelease_) {
            tick();
            snap_ = Shown(canvas());
        }
        Release(canvas(), button, At(to, k).x(), At(to, k).y());
    }
    bool snapBeforeRelease_ = false;
    QImage snap_;
    // The window's frame lies on the screen's free area.
    bool onScreen() const { return w->screen()->availableGeometry().contains(w->frameGeometry()); }
    // The layout at 1x, as it has always been.
    void checkOneTimesLayout() {
        QCOMPARE(w->Zoom(), 1);
        QCOMPARE(w->centralWidget()->size(), QSize(371, 429));
        QCOMPARE(w->centralWidget()->mapToGlobal(QPoint(0, 0)), QPoint(213, 179));
        QCOMPARE(canvas()->parentWidget(), w->centralWidget());
        QCOMPARE(canvas()->geometry(), QRect(4, 8, 365, 405));
        QCOMPARE(canvas()->contentsRect(), QRect(2, 2, 361, 401));
        QCOMPARE(hint()->pos(), QPoint(16, 416));
        QVERIFY(canvas()->isVisible());
        QVERIFY(!view());
        QCOMPARE(w->centralWidget()->minimumSize(), w->centralWidget()->maximumSize());
    }

  private slots:
    void initTestCase() {
        RegisterFontSubstitutions();
        QCoreApplication::setOrganizationName(QStringLiteral("Dovrane"));
        QCoreApplication::setApplicationName(QStringLiteral("Dovrane"));
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1280, 1024));
    }
    void init() {
        QVERIFY(settings_.Fresh());
        QVERIFY(OpenEditor());
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        Module1::SetBrush(Painting);
        QCursor::setPos(0, 0); // not over the canvas
    }
    void cleanup() { CloseEditor(); }

    // A full stage with its grid, hardness and the mirror's axis over it:
    // each pixel the widget paints at 2x, 3x and 4x is the 1x pixel it
    // comes from, and so is the kept image scaled.
    void theZoomedCanvasIsTheOneTimesCanvasScaled() {
        w->grid_Click();
        w->showHardness_Click();
        w->mirror_Click();
        setStage(FullStage());
        const QImage one = Shown(canvas());
        const QImage kept = canvas()->Image().convertToFormat(QImage::Format_RGB32);
        for (int k = 2; k <= 4; ++k) {
            w->SetZoom(k);
            QCOMPARE(canvas()->size(), QSize(361 * k + 4, 401 * k + 4));
            const QImage zoomed = Shown(canvas());
            QCOMPARE(ScaledDifference(zoomed, one, k), QString());
            // What the stage renderer writes with --scale k.
            w->mirror_Click();
            QCOMPARE(Shown(canvas()),
                     kept.scaled(kept.size() * k, Qt::IgnoreAspectRatio, Qt::FastTransformation));
            w->mirror_Click();
        }
        // An edit repaints only its own blocks, and the result is still scaled.
        Press(canvas(), Qt::RightButton, 200, 200);
        Release(canvas(), Qt::RightButton, 200, 200);
        tick();
        w->SetZoom(1);
        const QImage after = Shown(canvas());
        QVERIFY(after != one);
        w->SetZoom(4);
        QCOMPARE(ScaledDifference(Shown(canvas()), after, 4), QString());
    }

    // At 3x the pointer's pixel is floor(x / 3): x = 89 is in the first
    // column, x = 90 in the second; so for rows, and past the grid nothing.
    void clicksLandInTheCellOfTheirPixel_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("slot");
        QTest::newRow("x 89") << QPoint(89, 5) << 0;
        QTest::newRow("x 90") << QPoint(90, 5) << 1;
        QTest::newRow("y 29") << QPoint(5, 29) << 0;
        QTest::newRow("y 30") << QPoint(5, 30) << 12;
        QTest::newRow("last pixel of the last cell") << QPoint(1079, 1199) << 479;
        QTest::newRow("past the grid's right edge") << QPoint(1080, 5) << -1;
        QTest::newRow("left of the image") << QPoint(-1, 5) << -1;
    }
    void clicksLandInTheCellOfTheirPixel() {
        QFETCH(QPoint, at);
        QFETCH(int, slot);
        w->SetZoom(3);
        Press(canvas(), Qt::LeftButton, at.x(), at.y());
        Release(canvas(), Qt::LeftButton, at.x(), at.y());
        BrickTable expected{};
        if (slot >= 0)
            expected[static_cast<std::size_t>(slot)] = PlacedBrick(slot, Painting);
        QCOMPARE(w->brickTable(), expected);
    }

    // The tooltip at 3x tells the brick drawn at the pointer's pixel: x = 89
    // is pixel 29, the first brick's last; 92 is pixel 30, the grid line
    // between them; 93 is pixel 31, the second brick's first.
    void theTooltipTellsTheBrickOfThePointersPixel_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<QString>("cell");
        QTest::newRow("89") << 89 << QStringLiteral("列 1　行 1");
        QTest::newRow("92") << 92 << QString();
        QTest::newRow("93") << 93 << QStringLiteral("列 2　行 1");
    }
    void theTooltipTellsTheBrickOfThePointersPixel() {
        QFETCH(int, x);
        QFETCH(QString, cell);
        w->SetZoom(3);
        BrickTable t{};
        t[0] = PlacedBrick(0, Painting);
        t[1] = PlacedBrick(1, Painting);
        setStage(t);
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        const QPoint local = QPoint(x, 15) + canvas()->ClientOrigin();
        QHelpEvent help(QEvent::ToolTip, local, canvas()->mapToGlobal(local));
        QApplication::sendEvent(canvas(), &help);
        if (cell.isEmpty()) {
            QVERIFY(!QToolTip::isVisible());
        } else {
            QTRY_VERIFY(QToolTip::isVisible());
            QVERIFY2(QToolTip::text().contains(cell), qPrintable(QToolTip::text()));
        }
    }

    // A pen stroke dragged down the first column at 3x fills the cells it
    // crosses, one step; a rectangle dragged at 3x covers its cells.
    void dragsAt3x() {
        w->SetZoom(3);
        Press(canvas(), Qt::LeftButton, 5, 5);
        Move(canvas(), 1, 5, 50);
        Move(canvas(), 1, 5, 119); // pixel row 39: the fourth row of cells
        Release(canvas(), Qt::LeftButton, 5, 119);
        BrickTable expected{};
        for (int row = 0; row <= 3; ++row)
            expected[static_cast<std::size_t>(SlotOf(0, row))] =
                PlacedBrick(SlotOf(0, row), Painting);
        QCOMPARE(w->brickTable(), expected);
        QCOMPARE(DocumentOf(w)->History().count(), 1);

        w->Tool_Click(Dovrane::RectangleIndex);
        Press(canvas(), Qt::LeftButton, 270, 90);    // pixel (90, 30): cell (3, 3)
        Move(canvas(), 1, 359, 149);                 // pixel (119, 49): cell (3, 4)
        Release(canvas(), Qt::LeftButton, 449, 179); // pixel (149, 59): cell (4, 5)
        for (int row = 3; row <= 5; ++row)
            for (int column = 3; column <= 4; ++column)
                expected[static_cast<std::size_t>(SlotOf(column, row))] =
                    PlacedBrick(SlotOf(column, row), Painting);
        QCOMPARE(w->brickTable(), expected);
    }

    // Every tool, the previews while a shape is dragged, the selection and
    // a floating paste: the same gestures at 2x, each at the block of the
    // pixel it had at 1x, leave the same stage and palette, and the preview
    // at 2x is the 1x preview scaled.
    void eachToolWorksAt2x() {
        struct Case {
            const char* name;
            BrickTable start;
            std::function<void(TestZoom&, int k)> gestures;
            bool preview; // compare the screen while the last drag is held
        };
        const auto tool = [](int index) {
            return [index](TestZoom& t, int) { t.w->Tool_Click(index); };
        };
        const auto drags = [](std::function<void(TestZoom&, int)> first, QPointF from, QPointF to,
                              Qt::MouseButton button = Qt::LeftButton) {
            return [=](TestZoom& t, int k) {
                first(t, k);
                t.drag(k, from, to, button);
            };
        };
        const std::vector<Case> cases = {
            {"pen", {}, drags(tool(Dovrane::PenIndex), {5, 5}, {95, 45}), true},
            {"pen erasing", SomeBricks(),
             drags(tool(Dovrane::PenIndex), {35, 15}, {95, 25}, Qt::RightButton), true},
            {"line", {}, drags(tool(Dovrane::LineIndex), {5, 25}, {125, 95}), true},
            {"rectangle", {}, drags(tool(Dovrane::RectangleIndex), {35, 25}, {95, 45}), true},
            {"frame", {}, drags(tool(Dovrane::FrameIndex), {35, 25}, {125, 55}), true},
            {"fill", SomeBricks(), drags(tool(Dovrane::FillIndex), {45, 15}, {45, 15}), false},
            {"eyedropper", SomeBricks(), drags(tool(Dovrane::EyedropperIndex), {5, 5}, {5, 5}),
             false},
            {"selection moved", SomeBricks(),
             drags(drags(tool(Dovrane::SelectIndex), {35, 15}, {95, 25}), {45, 15}, {165, 45}),
             false},
            {"selection copied and pasted where the pointer takes it", SomeBricks(),
             [drags, tool](TestZoom& t, int k) {
                 drags(tool(Dovrane::SelectIndex), {35, 15}, {95, 25})(t, k);
                 t.w->copy_Click();
                 t.w->paste_Click();
                 Move(t.canvas(), 0, t.At({245, 305}, k).x(), t.At({245, 305}, k).y());
                 t.drag(k, {245, 305}, {245, 305});
             },
             false},
        };
        for (const Case& c : cases) {
            BrickTable after[2];
            Brush brush[2];
            QImage preview[2];
            for (int k = 1; k <= 2; ++k) {
                w->SetZoom(k);
                w->Tool_Click(Dovrane::PenIndex);
                Module1::SetBrush(Painting);
                setStage(c.start);
                snapBeforeRelease_ = c.preview;
                c.gestures(*this, k);
                after[k - 1] = w->brickTable();
                brush[k - 1] = Module1::CurrentBrush();
                preview[k - 1] = snap_;
                QVERIFY2(!c.preview || !snap_.isNull(), c.name);
            }
            QVERIFY2(after[0] == after[1], c.name);
            QVERIFY2(after[0] != c.start || !SameBrush(brush[0], Painting),
                     c.name); // the case did something
            QVERIFY2(SameBrush(brush[0], brush[1]), c.name);
            if (c.preview)
                QVERIFY2(ScaledDifference(preview[1], preview[0], 2).isEmpty(), c.name);
        }
    }

    // The window grows to show the whole canvas at 2x, moved up to stay on
    // the screen; at 3x and 4x it takes the screen's height and the canvas
    // scrolls, in a view that follows the window's size. Ctrl+0 brings back
    // the 1x layout and the window's place. The keys as the View menu has them.
    void theWindowFitsEachZoom() {
        checkOneTimesLayout();
        QVERIFY(!ItemOf(w, "zoomOut")->Action()->isEnabled());
        QTest::keyClick(w.get(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(w->Zoom(), 2);
        QCOMPARE(w->centralWidget()->size(), QSize(732, 830));
        QCOMPARE(w->centralWidget()->size(), Dovrane::ClientSizeAt(2));
        QVERIFY(onScreen());
        QCOMPARE(view()->geometry(), QRect(4, 8, 726, 806));
        QTRY_VERIFY(!view()->verticalScrollBar()->isVisible()); // shown or hidden once events run
        QCOMPARE(hint()->pos(), QPoint(16, 817));

        QTest::keyClick(w.get(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(w->Zoom(), 3);
        QVERIFY(onScreen());
        QCOMPARE(w->centralWidget()->width(), 1093);
        QVERIFY(w->frameGeometry().height() >= w->screen()->availableGeometry().height() - 1);
        QTRY_VERIFY(view()->verticalScrollBar()->isVisible());
        QCOMPARE(hint()->y(), view()->geometry().bottom() + 4);

        QTest::keyClick(w.get(), Qt::Key_Semicolon, Qt::ControlModifier);
        QCOMPARE(w->Zoom(), 4);
        QVERIFY(!ItemOf(w, "zoomIn")->Action()->isEnabled());
        QVERIFY(onScreen());
        QTRY_VERIFY(view()->horizontalScrollBar()->isVisible());
        // Made smaller by the person, the view follows.
        w->resize(600, 500);
        QCOMPARE(w->centralWidget()->size(), QSize(600, 500 - w->menuBar()->height()));
        QCOMPARE(view()->geometry(), QRect(4, 8, 600 - 6, w->centralWidget()->height() - 8 - 16));
        QCOMPARE(hint()->y(), view()->geometry().bottom() + 4);

        QTest::keyClick(w.get(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(w->Zoom(), 3);
        QTest::keyClick(w.get(), Qt::Key_0, Qt::ControlModifier);
        checkOneTimesLayout();
        QVERIFY(!ItemOf(w, "zoomOut")->Action()->isEnabled());
        QVERIFY(ItemOf(w, "zoomIn")->Action()->isEnabled());
        // The canvas still takes the mouse where it is.
        Press(canvas(), Qt::LeftButton, 45, 23);
        Release(canvas(), Qt::LeftButton, 45, 23);
        QCOMPARE(w->brickTable()[25], PlacedBrick(25, Painting));
    }

    // Ctrl with the wheel over the canvas zooms a step a notch (a touchpad's
    // small turns add up); the wheel alone does not.
    void ctrlWheelZooms() {
        struct Turn {
            int delta;
            Qt::KeyboardModifiers modifiers;
            int zoom;
        };
        const Turn turns[] = {{120, Qt::NoModifier, 1},      {120, Qt::ControlModifier, 2},
                              {60, Qt::ControlModifier, 2},  {60, Qt::ControlModifier, 3},
                              {240, Qt::ControlModifier, 4}, {-120, Qt::ControlModifier, 3},
                              {-480, Qt::ControlModifier, 1}};
        for (const Turn& turn : turns) {
            QWheelEvent wheel = Wheel(canvas(), turn.delta, turn.modifiers);
            QApplication::sendEvent(canvas(), &wheel);
            QCOMPARE(w->Zoom(), turn.zoom);
        }
    }

    // Keys move the keyboard's cell at 4x: it comes into sight at the
    // bottom right, and again at the top left.
    void theKeyboardCursorScrollsIntoSight() {
        w->SetZoom(4);
        canvas()->setFocus(Qt::TabFocusReason);
        QVERIFY(canvas()->hasFocus());
        const auto cursorInSight = [this] {
            const QRect cell =
                canvas()->WidgetArea(CellArea(WorkspaceOf(w)->Editing().CursorSlot()));
            const QRect inView(canvas()->mapTo(view()->viewport(), cell.topLeft()), cell.size());
            return view()->viewport()->rect().contains(inView);
        };
        QVERIFY(cursorInSight());
        for (int i = 0; i < GridRows; ++i)
            QTest::keyClick(canvas(), Qt::Key_Down);
        for (int i = 0; i < GridColumns; ++i)
            QTest::keyClick(canvas(), Qt::Key_Right);
        QCOMPARE(WorkspaceOf(w)->Editing().CursorSlot(), 479);
        QVERIFY(view()->verticalScrollBar()->value() > 0);
        QVERIFY(cursorInSight());
        QTest::keyClick(canvas(), Qt::Key_Space);
        QCOMPARE(w->brickTable()[479], PlacedBrick(479, Painting));
        for (int i = 0; i < GridRows; ++i)
            QTest::keyClick(canvas(), Qt::Key_Up);
        QVERIFY(cursorInSight());
        QCOMPARE(view()->verticalScrollBar()->value(), 0);
        // A zoom leaves the keyboard with the canvas.
        w->SetZoom(1);
        QVERIFY(canvas()->hasFocus());
        w->SetZoom(2);
        QVERIFY(canvas()->hasFocus());
    }

    // The zoom is in the settings and the next editor starts at it; a value
    // that is no zoom starts at 1x.
    void theZoomIsKept() {
        w->SetZoom(3);
        QCOMPARE(QSettings().value(QStringLiteral("editor/zoom")).toInt(), 3);
        CloseEditor();
        QVERIFY(OpenEditor());
        QCOMPARE(w->Zoom(), 3);
        QCOMPARE(canvas()->size(), QSize(361 * 3 + 4, 401 * 3 + 4));
        QVERIFY(onScreen());
        w->SetZoom(1);
        CloseEditor();
        QVERIFY(OpenEditor());
        checkOneTimesLayout();
    }
    void aHostileKeptZoomIsIgnored_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("too large") << QByteArray("[editor]\nzoom=5\n");
        QTest::newRow("zero") << QByteArray("[editor]\nzoom=0\n");
        QTest::newRow("negative") << QByteArray("[editor]\nzoom=-2\n");
        QTest::newRow("past int") << QByteArray("[editor]\nzoom=4294967298\n");
        QTest::newRow("fraction") << QByteArray("[editor]\nzoom=2.5\n");
        QTest::newRow("text") << QByteArray("[editor]\nzoom=big\n");
        QTest::newRow("a list") << QByteArray("[editor]\nzoom=2, 3\n");
        QTest::newRow("a variant") << QByteArray("[editor]\nzoom=@Variant(\\0\\0\\0\\x7f)\n");
        QTest::newRow("binary noise") << QByteArray("[editor]\nzoom=\x01\xff\xfe\n[editor\nzoom");
    }
    void aHostileKeptZoomIsIgnored() {
        QFETCH(QByteArray, file);
        CloseEditor();
        QVERIFY(settings_.Fresh());
        QVERIFY(settings_.Write(file));
        QVERIFY(OpenEditor());
        checkOneTimesLayout();
    }
};

QTEST_MAIN(TestZoom)
#include "test_zoom.moc"
