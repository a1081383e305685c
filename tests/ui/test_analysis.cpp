// The difficulty window, driven from the editor as a designer uses it: F6,
// edits and undo while it is open, the heat map over the canvas, the figures
// of the workspace's analysis service and those it kept before a restart,
// and closing the editor while games run.
#include "AnalysisService.h"
#include "AnalysisWindow.h"
#include "Dovrane.h"
#include "EditorFixture.h"
#include "MenuItem.h"
#include "PlaySettingsDialog.h"
#include "PlayWindow.h"
#include "RecordedPlay.h"
#include "UiTest.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QtTest>

#include <optional>

using namespace dovrane;
using namespace dovrane::test;

namespace {

constexpr int GamesTimeout = 120000; // ms: a debug build under a sanitizer is slow
constexpr int FigureRows = 8;        // the texts of a column, numbered as its cells

Brick CellBrick(int column, int row, int hardness) {
    return PlacedBrick(row * 12 + column, Brush{0x000000FF, static_cast<std::uint8_t>(hardness)});
}

} // namespace

class TestAnalysis : public QObject, protected EditorFixture {
    Q_OBJECT

    AnalysisWindow* analysis() const { return WorkspaceOf(w)->AnalysisWindowShown(); }
    QString cell(const char* player, int row) const {
        auto* label = analysis()->findChild<QLabel*>(QStringLiteral("%1_%2").arg(player).arg(row));
        return label ? label->text() : QStringLiteral("(none)");
    }
    // Every figure of both players, as the window shows them.
    QStringList figures() const {
        QStringList all;
        for (const char* player : {"expert", "casual"})
            for (int row = 0; row < FigureRows; ++row)
                all << cell(player, row);
        return all;
    }
    void setStage(std::initializer_list<Brick> bricks) {
        BrickTable t{};
        int slot = 0;
        for (const Brick& b : bricks)
            t[static_cast<std::size_t>(slot++)] = b;
        DocumentOf(w)->Replace(t, QString());
    }
    bool finished() const { return analysis() && !analysis()->Running(); }

  private slots:
    void init() { QVERIFY(OpenEditor()); }
    void cleanup() { CloseEditor(); }

    void f6OpensTheWindowWithFiguresOfBothPlayers() {
        setStage({CellBrick(5, 30, 1), CellBrick(6, 30, 2)});
        w->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), w.get());
        QTest::keyClick(w.get(), Qt::Key_F6);
        QVERIFY(analysis());
        QVERIFY(analysis()->isVisible());
        QCOMPARE(analysis()->windowTitle(), QStringLiteral("難易度の分析"));
        QTRY_VERIFY_WITH_TIMEOUT(finished(), GamesTimeout);
        QCOMPARE(analysis()->GamesShown("expert"), AnalysisGames);
        QCOMPARE(analysis()->GamesShown("casual"), AnalysisGames);
        QCOMPARE(analysis()->GamesShown("random"), 0); // only on request
        QCOMPARE(cell("expert", 5), QStringLiteral("200 / 200"));
        QVERIFY(cell("expert", 0).endsWith(QStringLiteral(" %")));
        QVERIFY(cell("casual", 1).contains(QLatin1Char(':')));
        QVERIFY(!analysis()->findChild<QProgressBar*>(QStringLiteral("progress"))->isVisible());
        const QString rules = analysis()->findChild<QLabel*>(QStringLiteral("settings"))->text();
        QVERIFY(rules.startsWith(QStringLiteral("試遊の設定")));
        QVERIFY2(rules.endsWith(QStringLiteral("、ボールの数 3")), qPrintable(rules));
        // Where it opens: on the screen, clear of the editor's canvas.
        const QRect screen = w->screen()->availableGeometry();
        QVERIFY(screen.contains(analysis()->frameGeometry()) ||
                analysis()->frameGeometry().width() > screen.width());
        if (screen.width() >= w->frameGeometry().right() + 16 + analysis()->frameGeometry().width())
            QVERIFY(!analysis()->frameGeometry().intersects(w->frameGeometry()));
        // F6 again brings the same window forward.
        AnalysisWindow* first = analysis();
        w->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), w.get());
        QTest::keyClick(w.get(), Qt::Key_F6);
        QCOMPARE(analysis(), first);
        // Figures that update leave the keyboard with the editor.
        DocumentOf(w)->SetSlot(100, CellBrick(4, 2, 3));
        DocumentOf(w)->EndStroke(QStringLiteral("ペン"));
        QTRY_VERIFY_WITH_TIMEOUT(analysis()->Running(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(finished(), GamesTimeout);
        QCOMPARE(QApplication::activeWindow(), w.get());
    }

    void theRandomPlayerOnRequest() {
        setStage({CellBrick(5, 30, 1)});
        w->analysis_Click();
        QTRY_VERIFY_WITH_TIMEOUT(finished(), GamesTimeout);
        const int played = analysis()->GamesPlayed();
        auto* random = analysis()->findChild<QCheckBox*>(QStringLiteral("showRandom"));
        auto* clearShare = analysis()->findChild<QLabel*>(QStringLiteral("random_0"));
        QVERIFY(!clearShare->isVisible());
        random->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(finished(), GamesTimeout);
        QVERIFY(clearShare->isVisible());
        QCOMPARE(analysis()->GamesShown("random"), AnalysisGames);
        // Only the random player's games: the others' are kept.
        QCOMPARE(analysis()->GamesPlayed(), played + AnalysisGames);
        QVERIFY(clearShare->text().endsWith(QStringLiteral(" %")));
    }

    void anEmptyStageRunsNothing() {
        w->analysis_Click();
        QVERIFY(finished());
        QCOMPARE(analysis()->findChild<QLabel*>(QStringLiteral("status"))->text(),
                 QStringLiteral("ブロックがありません"));
        QTest::qWait(100);
        QCOMPARE(analysis()->GamesPlayed(), 0);
    }

    void figureTexts_data() {
        QTest::addColumn<int>("runs");
        QTest::addColumn<int>("cleared");
        QTest::addColumn<int>("gameOver");
        QTest::addColumn<std::optional<double>>("p10");
        QTest::addColumn<std::optional<double>>("median");
        QTest::addColumn<std::optional<double>>("p90");
        QTest::addColumn<std::optional<double>>("lastTenth");
        QTest::addColumn<std::optional<double>>("medianOfCleared");
        QTest::addColumn<QStringList>("texts");
        const std::optional<double> beyond;
        // By the cells' numbers: clear share, median, 10-90 %, balls lost,
        // last tenth, games, game over / time limit, median of the clears.
        QTest::newRow("all cleared")
            << 200 << 200 << 0 << std::optional(61.4) << std::optional(95.0)
            << std::optional(3725.0) << std::optional(20.0) << std::optional(95.0)
            << QStringList{"100 %", "1:35",      "1:01 – 1:02:05", "0.50",
                           "0:20",  "200 / 200", "0 % / 0 %",      "1:35"};
        QTest::newRow("half past the limit")
            << 200 << 100 << 0 << std::optional(30.0) << beyond << beyond << beyond
            << std::optional(41.6)
            << QStringList{"50 %",      "> 2:00:00", "0:30 – > 2:00:00", "0.50",
                           "> 2:00:00", "200 / 200", "0 % / 50 %",       "0:42"};
        // A hard stage: few clears, and how long those take all the same.
        QTest::newRow("most balls run out")
            << 200 << 30 << 160 << std::optional(600.0) << beyond << beyond << beyond
            << std::optional(1210.0)
            << QStringList{"15 %",      "> 2:00:00", "10:00 – > 2:00:00", "0.50",
                           "> 2:00:00", "200 / 200", "80 % / 5 %",        "20:10"};
        QTest::newRow("none cleared")
            << 200 << 0 << 200 << beyond << beyond << beyond << beyond << beyond
            << QStringList{"0 %", "—", "—", "0.50", "—", "200 / 200", "100 % / 0 %", "—"};
        // Thirds: each share rounds to 33 %, and the largest remainder, the
        // first, takes the point that makes them 100 %.
        QTest::newRow("thirds") << 201 << 67 << 67 << std::optional(10.0) << beyond << beyond
                                << beyond << std::optional(12.0)
                                << QStringList{"34 %",        "> 2:00:00", "0:10 – > 2:00:00",
                                               "0.50",        "> 2:00:00", "201 / 200",
                                               "33 % / 33 %", "0:12"};
    }
    void figureTexts() {
        QFETCH(int, runs);
        QFETCH(int, cleared);
        QFETCH(int, gameOver);
        SimulationResult s;
        s.timeLimitSeconds = 7200;
        s.runs = runs;
        s.clearedRuns = cleared;
        s.gameOverRuns = gameOver;
        SetRunShares(s);
        QFETCH(std::optional<double>, p10);
        QFETCH(std::optional<double>, median);
        QFETCH(std::optional<double>, p90);
        QFETCH(std::optional<double>, lastTenth);
        QFETCH(std::optional<double>, medianOfCleared);
        s.p10ClearSeconds = p10;
        s.medianClearSeconds = median;
        s.p90ClearSeconds = p90;
        s.lastTenthSeconds = lastTenth;
        s.medianClearSecondsOfCleared = medianOfCleared;
        s.ballsLostPerMinute = 0.5;
        QTEST(AnalysisWindow::FigureTexts(s), "texts");
    }

    // The lines from the top, the new ones among them, none cut off.
    void theLinesOfTheWindow() {
        setStage({CellBrick(5, 30, 1)});
        w->analysis_Click();
        QTRY_VERIFY_WITH_TIMEOUT(finished(), GamesTimeout);
        auto* grid = qobject_cast<QGridLayout*>(
            analysis()->findChild<QLabel*>("expert_0")->parentWidget()->layout());
        QVERIFY(grid);
        QStringList captions;
        for (int row = 1; row < grid->rowCount(); ++row) {
            auto* caption = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
            QVERIFY(caption);
            captions << caption->text();
            QVERIFY2(caption->width() >= caption->sizeHint().width(), qPrintable(caption->text()));
        }
        QCOMPARE(captions,
                 (QStringList{"クリア率", "ゲームオーバー／時間切れ", "クリア時間（中央値）",
                              "クリアした回の中央値", "クリア時間（10–90 %）",
                              "失ったボール（1 分あたり）", "最後の 1 割にかかった時間", "ゲーム数",
                              "クリア時間の分布\n（クリアした回）"}));
        for (const char* player : {"expert", "casual"}) {
            for (int row = 0; row < FigureRows; ++row) {
                auto* label =
                    analysis()->findChild<QLabel*>(QStringLiteral("%1_%2").arg(player).arg(row));
                QVERIFY(label->isVisible());
                QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
            }
        }
    }

    // What the window shows is what the workspace's service gives for the
    // stage under the rules of 試遊の設定.
    void theWindowShowsTheServicesFigures() {
        setStage({CellBrick(5, 30, 1), CellBrick(2, 3, 4)});
        w->analysis_Click();
        QTRY_VERIFY_WITH_TIMEOUT(finished(), GamesTimeout);
        AnalysisService& service = WorkspaceOf(w)->Analysis();
        const int played = service.GamesPlayed();
        QCOMPARE(played, analysis()->GamesPlayed());
        auto request = service.Ask(DocumentOf(w)->Table(), ReadPlaySettings(),
                                   {Players().Find("expert"), Players().Find("casual")},
                                   AnalysisService::Priority::Waiting);
        QVERIFY(!request->Running()); // kept in memory
        QCOMPARE(service.GamesPlayed(), played);
        for (int p = 0; p < 2; ++p) {
            const PlayerFigures* figures = request->Figures(p);
            QVERIFY(figures);
            const QStringList texts = AnalysisWindow::FigureTexts(figures->summary);
            for (int row = 0; row < FigureRows; ++row)
                QCOMPARE(cell(p == 0 ? "expert" : "casual", row), texts[row]);
        }
        // The heat map is the service's.
        QCOMPARE(analysis()->Heat(), service.Heat());
    }

    // A stage analysed before the editor closed shows all its figures at the
    // next start without a game.
    void figuresKeptOnDiskShowAfterARestart() {
        const BrickTable stage = [] {
            BrickTable t{};
            t[100] = CellBrick(4, 8, 3);
            t[365] = CellBrick(5, 30, 2);
            return t;
        }();
        DocumentOf(w)->Replace(stage, QString());
        w->analysis_Click();
        QTRY_VERIFY_WITH_TIMEOUT(finished(), GamesTimeout);
        const QStringList before = figures();
        QVERIFY(analysis()->GamesPlayed() > 0);

        w.reset(); // XDG_CACHE_HOME stays
        w = std::make_unique<Dovrane>();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        DocumentOf(w)->Replace(stage, QString());
        w->analysis_Click();
        QVERIFY(finished());
        QVERIFY(!analysis()->findChild<QProgressBar*>(QStringLiteral("progress"))->isVisible());
        QTest::qWait(50);
        QCOMPARE(analysis()->GamesPlayed(), 0);
        QCOMPARE(analysis()->GamesShown("expert"), AnalysisGames);
        QCOMPARE(figures(), before);
    }

    void editsRestartAndUndoShowsKeptFiguresWithoutGames() {
        setStage({CellBrick(5, 30, 1)});
        w->analysis_Click();
        QTRY_VERIFY_WITH_TIMEOUT(finished(), GamesTimeout);
        const QStringList before = figures();
        const int played = analysis()->GamesPlayed();
        QCOMPARE(played, 2 * AnalysisGames);

        // An edit: the games start again after the pause, and the figures change.
        DocumentOf(w)->SetSlot(100, CellBrick(4, 2, 3));
        DocumentOf(w)->EndStroke(QStringLiteral("ペン"));
        QVERIFY(finished()); // not yet: the pause first
        QTRY_VERIFY_WITH_TIMEOUT(analysis()->Running(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(finished(), GamesTimeout);
        QCOMPARE(analysis()->GamesPlayed(), played + 2 * AnalysisGames);
        const QStringList edited = figures();
        QVERIFY(edited != before);

        // Undo: the kept figures, and not a game played.
        w->undo_Click();
        QTRY_COMPARE_WITH_TIMEOUT(figures(), before, 5000);
        QTest::qWait(AnalysisWindow::RestartDelay + 100);
        QCOMPARE(figures(), before);
        QVERIFY(finished());
        QCOMPARE(analysis()->GamesPlayed(), played + 2 * AnalysisGames);
        // And redo the same.
        w->redo_Click();
        QTRY_COMPARE_WITH_TIMEOUT(figures(), edited, 5000);
        QCOMPARE(analysis()->GamesPlayed(), played + 2 * AnalysisGames);
    }

    void theHeatMapTintsTheCanvasAndNotTheFile() {
        setStage({CellBrick(5, 30, 1), CellBrick(2, 3, 4), CellBrick(9, 10, 2)});
        tick();
        const QString file = path(QStringLiteral("heat.DAT"));
        QVERIFY(DocumentOf(w)->SaveAs(file));
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytesBefore = saved.readAll();
        saved.close();
        const QImage keptBefore = CanvasOf(w)->Image();
        const QImage shownBefore = CanvasOf(w)->grab().toImage();

        w->analysis_Click();
        QTRY_VERIFY_WITH_TIMEOUT(finished(), GamesTimeout);
        w->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), w.get());
        QTest::keyClick(w.get(), Qt::Key_T, Qt::ControlModifier);
        QVERIFY(analysis()->HeatMapShown());
        QCOMPARE(ItemOf(w, "heatMap")->Checked(), std::int16_t(-1));
        QVERIFY(analysis()->Heat()[1] >= 0);
        QCoreApplication::processEvents();
        const QImage shownWithHeat = CanvasOf(w)->grab().toImage();
        QVERIFY(shownWithHeat != shownBefore);
        // Only where bricks are: a pixel of empty field stays as it was.
        const QPoint empty = CanvasOf(w)->ClientOrigin() + QPoint(200, 300);
        QCOMPARE(shownWithHeat.pixel(empty), shownBefore.pixel(empty));
        QCOMPARE(CanvasOf(w)->Image(), keptBefore);

        QVERIFY(DocumentOf(w)->Save());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), bytesBefore);
        saved.close();

        // Closing the window takes the tint away; opening it brings it back.
        analysis()->close();
        QCoreApplication::processEvents();
        QCOMPARE(CanvasOf(w)->grab().toImage(), shownBefore);
        w->analysis_Click();
        QVERIFY(finished()); // the figures were kept
        QCoreApplication::processEvents();
        QCOMPARE(CanvasOf(w)->grab().toImage(), shownWithHeat);

        // Off again: the canvas shows what it showed.
        w->heatMap_Click();
        QVERIFY(!analysis()->HeatMapShown());
        QCOMPARE(ItemOf(w, "heatMap")->Checked(), std::int16_t(0));
        QCOMPARE(CanvasOf(w)->grab().toImage(), shownBefore);
    }

    void closingTheEditorWhileGamesRunEndsAtOnce() {
        // Hard bricks everywhere: games that last long.
        BrickTable t{};
        for (int k = 0; k < GridCellCount; ++k)
            t[static_cast<std::size_t>(k)] = PlacedBrick(k, Brush{0x00FFFFFF, 200});
        DocumentOf(w)->Replace(t, QString());
        w->analysis_Click();
        QVERIFY(analysis()->Running());
        QTest::qWait(200); // games under way on the workers
        QElapsedTimer clock;
        clock.start();
        w->close();
        w.reset();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    }

    // 記録から推定: no column until the recordings on this machine hold five
    // minutes of play, only a line saying how many more are needed; then a
    // column after 初心者 with figures of its own, and a turn in the play
    // window's auto play; gone again when the recordings are cleared.
    void theFittedPlayerJoinsOnceFiveMinutesAreRecorded() {
        PlaysFolder plays;
        setStage({CellBrick(5, 30, 1), CellBrick(6, 30, 2)});
        w->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), w.get());
        QTest::keyClick(w.get(), Qt::Key_F6);
        QVERIFY(analysis());
        auto* note = analysis()->findChild<QLabel*>(QStringLiteral("fittedNote"));
        QVERIFY(note);
        auto minutesNeeded = [note] {
            const QRegularExpressionMatch m =
                QRegularExpression(
                    QStringLiteral("^記録から推定：試遊であと ([0-9.]+) 分プレイすると"
                                   "表示されます$"))
                    .match(note->text());
            return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
        };
        QVERIFY(note->isVisible());
        QCOMPARE(minutesNeeded(), 5.0);
        QCOMPARE(cell("fitted", 0), QStringLiteral("(none)"));

        // A little over two minutes: not yet.
        QVERIFY(plays.Place(QStringLiteral("first.play"), RecordedGame(150, 1)));
        QCOMPARE(cell("fitted", 0), QStringLiteral("(none)"));
        QVERIFY(note->isVisible());
        QVERIFY2(minutesNeeded() > 2.4 && minutesNeeded() < 3.0, qPrintable(note->text()));

        // Enough: a column, between 初心者 and ランダム.
        QVERIFY(plays.Place(QStringLiteral("second.play"), RecordedGame(200, 2)));
        QVERIFY(!note->isVisible());
        QVERIFY(cell("fitted", 0) != QStringLiteral("(none)"));
        auto columnOf = [this](const QString& caption) {
            for (QLabel* label : analysis()->findChildren<QLabel*>()) {
                if (label->text() != caption)
                    continue;
                auto* grid = qobject_cast<QGridLayout*>(label->parentWidget()->layout());
                int row = 0, column = 0, rows = 0, columns = 0;
                grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
                return column;
            }
            return -1;
        };
        QCOMPARE(columnOf(QStringLiteral("記録から推定")), columnOf(QStringLiteral("初心者")) + 1);
        QCOMPARE(columnOf(QStringLiteral("ランダム")),
                 columnOf(QStringLiteral("記録から推定")) + 1);
        QTRY_COMPARE_WITH_TIMEOUT(analysis()->GamesShown("fitted"), AnalysisGames, GamesTimeout);
        QVERIFY(cell("fitted", 0).endsWith(QStringLiteral(" %")));
        QCOMPARE(analysis()->GamesShown("casual"), AnalysisGames);

        // The play window's A takes it after 初心者.
        w->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), w.get());
        QTest::keyClick(w.get(), Qt::Key_F5);
        PlayWindow* play = WorkspaceOf(w)->PlayWindowShown();
        QVERIFY(play);
        for (int k = 0; k < 3; ++k)
            QTest::keyClick(play, Qt::Key_A);
        QCOMPARE(play->windowTitle(), QStringLiteral("試遊 - 自動プレイ：記録から推定"));
        QTest::keyClick(play, Qt::Key_A);
        QCOMPARE(play->windowTitle(), QStringLiteral("試遊 - 自動プレイ：ランダム"));

        PlayRecordings::Instance().Clear();
        PlayRecordings::Instance().WaitForWork();
        QCOMPARE(cell("fitted", 0), QStringLiteral("(none)"));
        QVERIFY(note->isVisible());
        QCOMPARE(minutesNeeded(), 5.0);
        QVERIFY(!Players().Find("fitted"));
    }
};

QTEST_MAIN(TestAnalysis)
#include "test_analysis.moc"
