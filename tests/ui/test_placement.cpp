// Where the windows go: the placement rule over rectangles on the screens a
// designer has, and the real windows on a 1280 x 1024 screen (the test's
// offscreen platform has that one screen, with 2-pixel window frames): F6 and
// F5 clear of each other, a window placed again as it grows, the places the
// person gives kept in this run and the next (and hostile ones ignored), and
// the palette making room for a grown editor.
#include "AnalysisWindow.h"
#include "Dovrane.h"
#include "EditorFixture.h"
#include "OptionDialog1.h"
#include "Placement.h"
#include "PlayWindow.h"
#include "SetWindow.h"
#include "SettingsFolder.h"
#include "UiTest.h"
#include "WindowPlaces.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWindow>
#include <QtTest>

#include <memory>

using namespace dovrane;
using namespace dovrane::test;

namespace {

// The editor, its canvas and the palette at their places on a desktop whose
// windows have no frames (an X server without a window manager).
const QRect EditorFrame(213, 160, 371, 448);
const QRect CanvasFrame(217, 187, 365, 405);
const QRect PaletteFrame(590, 404, 218, 194);
// Frame sizes: the play window, the difficulty window as F6 opens it, and a
// third window of a list's shape, as the set window will add.
const QSize Play(360, 560);
const QSize Analysis(490, 387);
const QSize List(260, 448);

QRect Spaced(const QRect& r) {
    return r.adjusted(-WindowGap, -WindowGap, WindowGap, WindowGap);
}

bool OnOneScreen(const QList<QRect>& screens, const QRect& frame) {
    return std::any_of(screens.begin(), screens.end(),
                       [&frame](const QRect& s) { return s.contains(frame); });
}

// An ini file's text for the difficulty window's kept place.
QByteArray KeptPlace(const QByteArray& x, const QByteArray& y, const QByteArray& width,
                     const QByteArray& height) {
    return "[windows]\nanalysis\\x=" + x + "\nanalysis\\y=" + y + "\nanalysis\\width=" + width +
           "\nanalysis\\height=" + height + "\n";
}

// Moves or resizes a window as its window system does when the person drags
// it: Qt reports it as a spontaneous event.
bool SystemMoves(QWidget* window, QPoint frame) {
    window->windowHandle()->setFramePosition(frame);
    return QTest::qWaitFor([&] { return window->frameGeometry().topLeft() == frame; });
}
bool SystemResizes(QWidget* window, QSize size) {
    window->windowHandle()->resize(size);
    return QTest::qWaitFor([&] { return window->size() == size; });
}

} // namespace

class TestPlacement : public QObject, protected EditorFixture {
    Q_OBJECT

    SettingsFolder settings_;

    bool Restart() {
        CloseEditor();
        return OpenEditor();
    }

    OptionDialog1* palette() const { return w->findChild<OptionDialog1*>(); }
    WindowPlaces* places() const { return w->findChild<WindowPlaces*>(); }
    AnalysisWindow* openAnalysis() {
        w->analysis_Click();
        AnalysisWindow* a = WorkspaceOf(w)->AnalysisWindowShown();
        return a && QTest::qWaitForWindowExposed(a) ? a : nullptr;
    }
    PlayWindow* openPlay() {
        w->play_Click();
        PlayWindow* p = WorkspaceOf(w)->PlayWindowShown();
        return p && QTest::qWaitForWindowExposed(p) ? p : nullptr;
    }
    QRect screen() const { return w->screen()->availableGeometry(); }

  private slots:
    void initTestCase() {
        QCoreApplication::setOrganizationName(QStringLiteral("Dovrane"));
        QCoreApplication::setApplicationName(QStringLiteral("Dovrane"));
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1280, 1024));
    }
    void init() {
        QVERIFY(settings_.Fresh());
        QVERIFY(OpenEditor());
    }
    void cleanup() { CloseEditor(); }

    // Windows opened one after the other beside the editor and the palette
    // at their places. Where "clear", every window is WindowGap pixels clear
    // of every other; where not, there is no such place for the last ones.
    void placeWindow_data() {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QList<QSize>>("windows");
        QTest::addColumn<QList<QPoint>>("at");
        QTest::addColumn<bool>("clear");
        const QList<QRect> small{{0, 0, 1024, 768}};
        const QList<QRect> square{{0, 0, 1280, 1024}};
        const QList<QRect> laptop{{0, 0, 1366, 768}};
        const QList<QRect> wide{{0, 0, 1920, 1080}};
        const QList<QRect> two{{0, 0, 1024, 768}, {1024, 0, 1920, 1080}};
        using P = QList<QPoint>;
        using S = QList<QSize>;

        // 1024 x 768: no place clear of the editor; the least of the canvas
        // covered, then of the palette.
        QTest::newRow("1024x768 F6") << small << S{Analysis} << P{{534, 0}} << false;
        QTest::newRow("1024x768 F5") << small << S{Play} << P{{664, 0}} << false;
        QTest::newRow("1024x768 F6 F5")
            << small << S{Analysis, Play} << P{{534, 0}, {664, 0}} << false;
        QTest::newRow("1024x768 F5 F6")
            << small << S{Play, Analysis} << P{{664, 0}, {534, 0}} << false;

        // 1280 x 1024: right of the editor above the palette, right of the
        // palette, below the editor.
        QTest::newRow("1280x1024 F6") << square << S{Analysis} << P{{600, 1}} << true;
        QTest::newRow("1280x1024 F5") << square << S{Play} << P{{824, 160}} << true;
        QTest::newRow("1280x1024 F6 F5")
            << square << S{Analysis, Play} << P{{600, 1}, {824, 404}} << true;
        QTest::newRow("1280x1024 F5 F6")
            << square << S{Play, Analysis} << P{{824, 160}, {213, 624}} << true;

        // 1366 x 768: each alone has room; together the second covers the
        // least of the first and none of the editor and the palette.
        QTest::newRow("1366x768 F6") << laptop << S{Analysis} << P{{600, 1}} << true;
        QTest::newRow("1366x768 F5") << laptop << S{Play} << P{{824, 160}} << true;
        QTest::newRow("1366x768 F6 F5")
            << laptop << S{Analysis, Play} << P{{600, 1}, {1006, 208}} << false;
        QTest::newRow("1366x768 F5 F6")
            << laptop << S{Play, Analysis} << P{{824, 160}, {584, 0}} << false;

        QTest::newRow("1920x1080 F6") << wide << S{Analysis} << P{{600, 1}} << true;
        QTest::newRow("1920x1080 F5") << wide << S{Play} << P{{824, 160}} << true;
        QTest::newRow("1920x1080 F6 F5")
            << wide << S{Analysis, Play} << P{{600, 1}, {824, 404}} << true;
        QTest::newRow("1920x1080 F5 F6")
            << wide << S{Play, Analysis} << P{{824, 160}, {213, 624}} << true;
        QTest::newRow("1920x1080 three windows")
            << wide << S{Analysis, Play, List} << P{{600, 1}, {824, 404}, {213, 624}} << true;

        // Two screens side by side: the second has the room the first lacks.
        QTest::newRow("two screens F6") << two << S{Analysis} << P{{1024, 160}} << true;
        QTest::newRow("two screens F5") << two << S{Play} << P{{1024, 160}} << true;
        QTest::newRow("two screens F6 F5")
            << two << S{Analysis, Play} << P{{1024, 160}, {1530, 160}} << true;
        QTest::newRow("two screens F5 F6")
            << two << S{Play, Analysis} << P{{1024, 160}, {1400, 160}} << true;

        QTest::newRow("a window larger than the screen keeps its corner on it")
            << QList<QRect>{{0, 0, 400, 300}} << S{Analysis} << P{{0, 0}} << false;
    }
    void placeWindow() {
        QFETCH(QList<QRect>, screens);
        QFETCH(QList<QSize>, windows);
        QFETCH(QList<QPoint>, at);
        QFETCH(bool, clear);
        PlacementScene scene{screens, EditorFrame, CanvasFrame, PaletteFrame, {}};
        QList<QPoint> placed;
        for (const QSize& size : windows) {
            const QPoint p = PlaceWindow(scene, size);
            const QRect frame(p, size);
            placed << p;
            if (size.width() <= screens.front().width())
                QVERIFY2(OnOneScreen(screens, frame), "off the screens");
            if (clear) {
                QVERIFY(!frame.intersects(Spaced(EditorFrame)));
                QVERIFY(!frame.intersects(Spaced(PaletteFrame)));
                for (const QRect& other : scene.others)
                    QVERIFY(!frame.intersects(Spaced(other)));
            }
            scene.others << frame;
        }
        QCOMPARE(placed, at);
    }

    void liesOnScreens_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<bool>("lies");
        QTest::newRow("inside the first") << QRect(10, 10, 400, 300) << true;
        QTest::newRow("across both") << QRect(900, 100, 400, 300) << true;
        QTest::newRow("below the first, beside the second") << QRect(900, 700, 400, 300) << true;
        QTest::newRow("its lower part below the first") << QRect(10, 600, 400, 300) << true;
        QTest::newRow("most of it below the first") << QRect(10, 700, 400, 300) << false;
        QTest::newRow("its title off the screens") << QRect(-300, 100, 400, 300) << false;
        QTest::newRow("on a screen unplugged") << QRect(3000, 100, 400, 300) << false;
        QTest::newRow("above the screens") << QRect(100, -50, 400, 300) << false;
        QTest::newRow("larger than any screen") << QRect(0, 0, 2000, 700) << false;
        QTest::newRow("nothing") << QRect() << false;
    }
    void liesOnScreens() {
        QFETCH(QRect, frame);
        QTEST(LiesOnScreens({{0, 0, 1024, 768}, {1024, 0, 1920, 1080}}, frame), "lies");
    }

    // On 1280 x 1024, F6 then F5 and F5 then F6 open where no window
    // covers another.
    void f6AndF5OpenClearOfEachOther_data() {
        QTest::addColumn<bool>("analysisFirst");
        QTest::newRow("F6 F5") << true;
        QTest::newRow("F5 F6") << false;
    }
    void f6AndF5OpenClearOfEachOther() {
        QFETCH(bool, analysisFirst);
        QWidget* first = analysisFirst ? static_cast<QWidget*>(openAnalysis()) : openPlay();
        QWidget* second = analysisFirst ? static_cast<QWidget*>(openPlay()) : openAnalysis();
        QVERIFY(first && second);
        const QList<QWidget*> windows{w.get(), palette(), first, second};
        for (int i = 0; i < windows.size(); ++i) {
            QVERIFY(screen().contains(windows[i]->frameGeometry()) || windows[i] == w.get());
            for (int j = i + 1; j < windows.size(); ++j)
                QVERIFY2(!windows[i]->frameGeometry().intersects(windows[j]->frameGeometry()),
                         qPrintable(windows[i]->objectName() + " and " + windows[j]->objectName()));
        }
        // The editor and the palette stand where they always have.
        QCOMPARE(w->geometry().topLeft().x(), Dovrane::ClientLeft);
        QCOMPARE(palette()->geometry().topLeft(),
                 QPoint(OptionDialog1::ClientLeft, OptionDialog1::ClientTop));
    }

    // On 1280 x 1024 the stage list finds no room at its own size: it opens
    // at one of its other sizes where it covers neither the editor nor the
    // palette, and F6 after it still finds a place of its own.
    void theStageListOpensClearOfTheEditorAndThePalette() {
        w->stageList_Click();
        SetWindow* list = WorkspaceOf(w)->StageListShown();
        QVERIFY(list && QTest::qWaitForWindowExposed(list));
        QVERIFY(SetWindow::OtherSizes().contains(list->size()));
        QWidget* analysis = openAnalysis();
        QVERIFY(analysis);
        const QList<QWidget*> windows{w.get(), palette(), list, analysis};
        for (const QWidget* placed : {static_cast<QWidget*>(list), analysis}) {
            QVERIFY(screen().contains(placed->frameGeometry()));
            for (const QWidget* other : windows)
                QVERIFY2(other == placed ||
                             !Spaced(placed->frameGeometry()).intersects(other->frameGeometry()),
                         qPrintable(placed->objectName() + " and " + other->objectName()));
        }
    }

    // The difficulty window grows when its figures arrive: placed again at
    // its new size, clear of the others, until the person moves it.
    void aWindowThatGrowsIsPlacedAgainUntilThePersonMovesIt() {
        AnalysisWindow* a = openAnalysis();
        QVERIFY(a);
        const QPoint opened = a->pos();
        a->setMinimumWidth(700); // wider than the room right of the editor
        QCOMPARE(a->width(), 700);
        QVERIFY(a->pos() != opened);
        QVERIFY(screen().contains(a->frameGeometry()));
        QVERIFY(!a->frameGeometry().intersects(Spaced(w->frameGeometry())));
        QVERIFY(!a->frameGeometry().intersects(Spaced(palette()->frameGeometry())));
        // A window system may confirm the program's moves late, one after
        // the other: those reports are not the person's.
        const QPoint placed = a->pos();
        QVERIFY(SystemMoves(a, opened));
        QVERIFY(SystemMoves(a, placed));
        QVERIFY(!places()->PlacedByPerson(QStringLiteral("analysis")));

        QVERIFY(SystemMoves(a, QPoint(20, 30)));
        QVERIFY(places()->PlacedByPerson(QStringLiteral("analysis")));
        a->setMinimumWidth(720);
        QCOMPARE(a->width(), 720);
        QCOMPARE(a->pos(), QPoint(20, 30));
    }

    // A window the person moved opens where they left it when shown again,
    // and after a restart; the play window keeps its size, which is fixed.
    void theMovedPlayWindowComesBackWhereItWasLeft() {
        PlayWindow* play = openPlay();
        QVERIFY(play);
        const QPoint left(40, 300);
        QVERIFY(SystemMoves(play, left));
        play->close();
        FlushDeletes();
        play = openPlay();
        QVERIFY(play);
        QCOMPARE(play->pos(), left);

        QVERIFY(Restart());
        QSettings kept;
        QCOMPARE(kept.value(QStringLiteral("windows/play/x")).toInt(), left.x());
        QCOMPARE(kept.value(QStringLiteral("windows/play/y")).toInt(), left.y());
        QVERIFY(!kept.contains(QStringLiteral("windows/play/width")));
        play = openPlay();
        QVERIFY(play);
        QCOMPARE(play->pos(), left);
        QCOMPARE(play->size(),
                 QSize(Game::FieldWidth, Game::FieldHeight + PlayWindow::StatusHeight));
    }

    // A resizable window comes back at the size the person gave it too.
    void theResizedDifficultyWindowComesBackAtItsSizeAndPlace() {
        AnalysisWindow* a = openAnalysis();
        QVERIFY(a);
        const QSize size = a->size() + QSize(60, 80);
        QVERIFY(SystemResizes(a, size));
        const QPoint left(700, 500);
        QVERIFY(SystemMoves(a, left));
        a->close();
        a = openAnalysis();
        QVERIFY(a);
        QCOMPARE(a->geometry().size(), size);
        QCOMPARE(a->pos(), left);

        QVERIFY(Restart());
        a = openAnalysis();
        QVERIFY(a);
        QCOMPARE(a->size(), size);
        QCOMPARE(a->pos(), left);
    }

    // The settings come from a file anyone may change: a kept place off
    // every screen, or anything that is not one, is dropped and the window
    // placed by the rule at its own size.
    void keptPlacesFromTheSettingsFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("kept");
        QTest::newRow("as the program writes it") << KeptPlace("40", "300", "600", "420") << true;
        QTest::newRow("off every screen") << KeptPlace("3000", "300", "600", "420") << false;
        QTest::newRow("mostly off the screen") << KeptPlace("1000", "300", "600", "420") << false;
        QTest::newRow("larger than the screen") << KeptPlace("0", "0", "2000", "420") << false;
        QTest::newRow("no size") << QByteArray("[windows]\nanalysis\\x=40\nanalysis\\y=300\n")
                                 << false;
        QTest::newRow("zero size") << KeptPlace("40", "300", "0", "0") << false;
        QTest::newRow("negative size") << KeptPlace("40", "300", "-600", "420") << false;
        QTest::newRow("a huge size") << KeptPlace("40", "300", "99999999999", "420") << false;
        QTest::newRow("beyond int") << KeptPlace("4294967336", "300", "600", "420") << false;
        for (const char* text :
             {"", "forty", "40px", "0x28", "40.5", "4e1", "1,2", "40 300", "-", "--40", "nan",
              "\xef\xbc\x94\xef\xbc\x90", "\xff\xfe\x80", "@Rect(40 300 600 420)", "@Point(40 300)",
              "@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1)", "@Variant(garbage)",
              "@Variant(\\0\\0\\0\\n\\xff\\xff\\xff\\xfe)", "@Invalid()"})
            QTest::addRow("x \"%s\"", text) << KeptPlace(text, "300", "600", "420") << false;
        QTest::newRow("100,000 digits")
            << KeptPlace(QByteArray(100000, '4'), "300", "600", "420") << false;
        QByteArray noise;
        for (int i = 0; i < 4096; ++i)
            noise += static_cast<char>((i * 7919) % 256);
        QTest::newRow("binary noise") << noise << false;
        QTest::newRow("noise then a place")
            << noise + KeptPlace("40", "300", "600", "420") << false;
    }
    void keptPlacesFromTheSettingsFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, kept);
        // The place and size without anything kept.
        AnalysisWindow* a = openAnalysis();
        QVERIFY(a);
        const QRect placed = a->geometry();
        CloseEditor();

        QVERIFY(settings_.Fresh());
        QVERIFY(settings_.Write(bytes));
        QVERIFY(OpenEditor());
        a = openAnalysis();
        QVERIFY(a);
        if (kept) {
            QCOMPARE(a->pos(), QPoint(40, 300));
            QCOMPARE(a->size(), QSize(600, 420));
        } else {
            QCOMPARE(a->geometry(), placed);
        }
        // Reading changed nothing in the file.
        QFile file(QSettings().fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }

    // A grown editor (zoom) that would cover the palette sends it out of the
    // way; at its starting size the palette goes back to its place. The play
    // and difficulty windows do the same.
    void theWindowsMakeRoomForAGrownEditorAndGoBack() {
        AnalysisWindow* a = openAnalysis();
        QVERIFY(a);
        const QPoint analysisAt = a->pos();
        const QPoint paletteAt = palette()->geometry().topLeft();
        const QSize rest = w->size();

        w->resize(rest.width() * 2, rest.height() + 200);
        for (QWidget* window : {static_cast<QWidget*>(palette()), static_cast<QWidget*>(a)}) {
            QVERIFY2(!window->frameGeometry().intersects(w->frameGeometry()),
                     qPrintable(window->objectName()));
            QVERIFY(screen().contains(window->frameGeometry()));
        }
        QVERIFY(!a->frameGeometry().intersects(palette()->frameGeometry()));

        w->resize(rest);
        QCOMPARE(palette()->geometry().topLeft(), paletteAt);
        QCOMPARE(a->pos(), analysisAt);
    }

    // A window the person moved while the editor was grown stays there.
    void aWindowMovedByThePersonStaysWhenTheEditorShrinks() {
        const QSize rest = w->size();
        w->resize(rest.width() * 2, rest.height());
        OptionDialog1* p = palette();
        QVERIFY(!p->frameGeometry().intersects(w->frameGeometry()));
        const QPoint left(1000, 700);
        QVERIFY(SystemMoves(p, left));
        w->resize(rest);
        QCOMPARE(p->pos(), left);
        // And the palette is not kept for the next start.
        QVERIFY(Restart());
        QCOMPARE(palette()->geometry().topLeft(),
                 QPoint(OptionDialog1::ClientLeft, OptionDialog1::ClientTop));
    }
};

QTEST_MAIN(TestPlacement)
#include "test_placement.moc"
