// The play window, driven with its keys as a designer plays: F5 from the
// editor, launch, pause, auto play by each player, fast forward, restart
// after an edit, close; the rules from the play settings, the balls running
// out; auto play as the difficulty window plays; and that it does nothing
// while nothing moves.
#include "Analysis.h"
#include "Dovrane.h"
#include "EditorFixture.h"
#include "Fonts.h"
#include "MenuItem.h"
#include "PlaySettingsDialog.h"
#include "PlayWindow.h"
#include "UiTest.h"

#include <QSettings>
#include <QtTest>

#include <memory>
#include <optional>

using namespace dovrane;
using namespace dovrane::test;

class TestPlay : public QObject, protected EditorFixture {
    Q_OBJECT

    PlayWindow* openPlay() {
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            return nullptr;
        QTest::keyClick(w.get(), Qt::Key_F5);
        PlayWindow* play = WorkspaceOf(w)->PlayWindowShown();
        // (QTest's wait for an active window is already satisfied by its
        // owner having the keyboard.)
        if (!play || !QTest::qWaitFor([play] { return play->isActiveWindow(); }))
            return nullptr;
        return play;
    }
    // The key of the player playing by itself; empty for the person.
    static QString AutoKey(PlayWindow* play) {
        return play->AutoPlayer() ? QString::fromStdString(play->AutoPlayer()->key) : QString();
    }
    // The play settings' rules with other balls.
    static GameSettings WithBalls(int balls) {
        GameSettings s = PresetSettings(GamePreset::Normal);
        s.balls = balls;
        return s;
    }
    static BrickTable Row(int count, std::uint8_t hardness) {
        BrickTable t{};
        for (int k = 0; k < count; ++k)
            t[static_cast<std::size_t>(k)] =
                Brick{static_cast<std::int16_t>(k * 30), 100, 30, 10, 0x000000FF, hardness};
        return t;
    }

    QTemporaryDir settingsDir_;

    // The paddle's pixels in one row of the window as drawn.
    static int PaddlePixels(PlayWindow* play) {
        const QImage image = play->grab().toImage();
        int n = 0;
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, Game::PaddleTop + Game::PaddleHeight / 2) ==
                 QColor(224, 224, 224);
        return n;
    }

  private slots:
    void initTestCase() {
        RegisterFontSubstitutions();
        QVERIFY(settingsDir_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    }

    void init() {
        QSettings().clear(); // the normal rules
        QVERIFY(OpenEditor());
    }

    void cleanup() { CloseEditor(); }

    void f5PlaysTheStageAsItIsAndKeysDriveTheGame() {
        DocumentOf(w)->Replace(Row(12, 3), QString());
        PlayWindow* play = openPlay();
        QVERIFY(play);
        QCOMPARE(play->windowTitle(), QStringLiteral("試遊"));
        QCOMPARE(play->parentWidget(), w.get());
        QCOMPARE(play->CurrentGame().stats().bricksAtStart, 12);
        QCOMPARE(play->CurrentGame().stats().totalHardness, 36);
        QVERIFY(play->StatusText().startsWith(QStringLiteral("残り 12　ヒット 0　時間 0:00.0")));
        QVERIFY(play->HintText().startsWith(QStringLiteral("スペースで発射")));
        // Waiting on the paddle, nothing runs.
        QVERIFY(play->CurrentGame().ball().waiting);
        QVERIFY(!play->Animating());

        QTest::keyClick(play, Qt::Key_Space);
        QVERIFY(!play->CurrentGame().ball().waiting);
        QVERIFY(play->Animating());
        QTRY_VERIFY(play->CurrentGame().stats().steps > 10);

        QTest::keyClick(play, Qt::Key_P);
        QVERIFY(play->Paused());
        QVERIFY(!play->Animating());
        const double y = play->CurrentGame().ball().y;
        QTest::qWait(50);
        QCOMPARE(play->CurrentGame().ball().y, y);
        QVERIFY(play->HintText().startsWith(QStringLiteral("一時停止中")));
        QTest::keyClick(play, Qt::Key_P);
        QVERIFY(play->Animating());

        // The editor stays usable; R plays the stage as it is now.
        DocumentOf(w)->Replace(Row(5, 1), QString());
        QCOMPARE(play->CurrentGame().stats().bricksAtStart, 12);
        QTest::keyClick(play, Qt::Key_R);
        QCOMPARE(play->CurrentGame().stats().bricksAtStart, 5);
        QVERIFY(play->CurrentGame().ball().waiting);
        QVERIFY(!play->Animating());

        // Auto play clears the stage by itself, then everything stops. (At
        // 40 times the speed, so that the test does not take a minute, and
        // with balls that never run out: at that speed even the expert
        // misses.)
        QVERIFY(WritePlaySettings(WithBalls(UnlimitedBalls)));
        QTest::keyClick(play, Qt::Key_R);
        play->SetSpeedFactor(40);
        QTest::keyClick(play, Qt::Key_A);
        QVERIFY(play->Animating());
        QTRY_VERIFY_WITH_TIMEOUT(play->CurrentGame().stats().cleared, 60000);
        QVERIFY(play->StatusText().startsWith(QStringLiteral("クリア！ 時間 ")));
        QCOMPARE(play->CurrentGame().stats().hits, 5);
        QTRY_VERIFY(!play->Animating());

        QPointer<PlayWindow> closing = play;
        QTest::keyClick(play, Qt::Key_Escape);
        QTRY_VERIFY(closing.isNull());
        QCOMPARE(WorkspaceOf(w)->PlayWindowShown(), nullptr);
    }

    void anInactiveWindowStopsAndTheArrowsMoveThePaddle() {
        DocumentOf(w)->Replace(Row(12, 30), QString());
        PlayWindow* play = openPlay();
        QVERIFY(play);
        const double start = play->CurrentGame().paddleX();
        QTest::keyPress(play, Qt::Key_Left);
        QVERIFY(play->Animating());
        QTRY_VERIFY(play->CurrentGame().paddleX() < start - 20);
        QTest::keyRelease(play, Qt::Key_Left);
        QTRY_VERIFY(!play->Animating()); // the ball still waits
        QVERIFY(play->CurrentGame().ball().waiting);

        QTest::keyClick(play, Qt::Key_Space);
        QVERIFY(play->Animating());
        w->activateWindow();
        QTRY_VERIFY(!play->isActiveWindow());
        QVERIFY(!play->Animating());
        // F5 from the editor brings it back with the stage as it is now.
        DocumentOf(w)->Replace(Row(3, 2), QString());
        QTest::keyClick(w.get(), Qt::Key_F5);
        QCOMPARE(WorkspaceOf(w)->PlayWindowShown(), play);
        QCOMPARE(play->CurrentGame().stats().bricksAtStart, 3);
    }

    // The mouse acts only on the active play window, and not with the press
    // that brought it forward; the editor's keys do nothing there.
    void thePlayWindowTakesOnlyItsOwnInput() {
        DocumentOf(w)->Replace(Row(12, 30), QString());
        PlayWindow* play = openPlay();
        QVERIFY(play);
        const QPoint middle(Game::FieldWidth / 2, Game::FieldHeight / 2);
        QTest::mouseClick(play, Qt::LeftButton, {}, middle); // within 300 ms of the activation
        QVERIFY(play->CurrentGame().ball().waiting);
        QTest::qWait(static_cast<int>(PlayWindow::ActivationGrace) + 50);
        const auto steps = play->CurrentGame().stats().steps;
        const std::size_t undoSteps = static_cast<std::size_t>(DocumentOf(w)->History().count());
        for (const QKeySequence& keys :
             {QKeySequence(QStringLiteral("Ctrl+Z")), QKeySequence(QStringLiteral("Shift+Del")),
              QKeySequence(QStringLiteral("L")), QKeySequence(QStringLiteral("M")),
              QKeySequence(QStringLiteral("Ctrl+V"))})
            QTest::keySequence(play, keys);
        QCOMPARE(static_cast<std::size_t>(DocumentOf(w)->History().index()), undoSteps);
        QCOMPARE(w->brickTable(), Row(12, 30));
        QVERIFY(ItemOf(w, "pen")->Action()->isChecked());
        QVERIFY(!ItemOf(w, "mirror")->Action()->isChecked());

        w->activateWindow();
        QTRY_VERIFY(!play->isActiveWindow());
        QTest::mouseMove(play, middle + QPoint(60, 0));
        QCOMPARE(play->CurrentGame().stats().steps, steps); // no step while in the background

        play->activateWindow();
        QTRY_VERIFY(play->isActiveWindow());
        QTest::qWait(static_cast<int>(PlayWindow::ActivationGrace) + 50);
        QTest::mouseClick(play, Qt::LeftButton, {}, middle);
        QVERIFY(!play->CurrentGame().ball().waiting);
    }

    // A: off, expert, casual, random, off; F: 1, 4, 16 times as fast; the
    // title says which, R keeps both, and the game's rules stay the same.
    void aCyclesThePlayersAndFFastForwards() {
        DocumentOf(w)->Replace(Row(12, 30), QString());
        PlayWindow* play = openPlay();
        QVERIFY(play);
        struct Turn {
            const char* player;
            const char* title;
        };
        const Turn cycle[] = {{"expert", "試遊 - 自動プレイ：上級者"},
                              {"casual", "試遊 - 自動プレイ：初心者"},
                              {"random", "試遊 - 自動プレイ：ランダム"},
                              {"", "試遊"}};
        for (const Turn& turn : cycle) {
            QTest::keyClick(play, Qt::Key_A);
            QCOMPARE(AutoKey(play), QLatin1String(turn.player));
            const PlayerRegistry::Entry player = Players().Find(turn.player);
            QCOMPARE(play->CurrentGame().player() != nullptr, player != nullptr);
            if (player)
                QVERIFY(*play->CurrentGame().player() == player->parameters);
            QCOMPARE(play->windowTitle(), QString::fromUtf8(turn.title));
            QCOMPARE(play->HintText().startsWith(QStringLiteral("自動プレイ中")),
                     player != nullptr);
        }
        QTest::keyClick(play, Qt::Key_A);
        QTest::keyClick(play, Qt::Key_R);
        QCOMPARE(AutoKey(play), QStringLiteral("expert"));
        QVERIFY(*play->CurrentGame().player() == ExpertParameters);
        QVERIFY(play->Animating()); // the player launches by itself

        struct Speed {
            int factor;
            const char* title;
            const char* status;
        };
        const Speed speeds[] = {{4, "試遊 - 自動プレイ：上級者 - 早送り ×4", "　4倍速"},
                                {16, "試遊 - 自動プレイ：上級者 - 早送り ×16", "　16倍速"},
                                {1, "試遊 - 自動プレイ：上級者", "　残りボール 3"}};
        for (const Speed& speed : speeds) {
            QTest::keyClick(play, Qt::Key_F);
            QCOMPARE(play->FastForward(), speed.factor);
            QCOMPARE(play->windowTitle(), QString::fromUtf8(speed.title));
            QVERIFY2(play->StatusText().endsWith(QString::fromUtf8(speed.status)),
                     qPrintable(play->StatusText()));
        }

        // At 16 times, game time runs well ahead of the clock: more steps
        // per frame, each the same as ever.
        QTest::keyClick(play, Qt::Key_F);
        QTest::keyClick(play, Qt::Key_F);
        QCOMPARE(play->FastForward(), 16);
        QTest::keyClick(play, Qt::Key_R);
        QCOMPARE(play->FastForward(), 16);
        QVERIFY(play->Animating());
        QElapsedTimer clock;
        clock.start();
        const auto gained = [&] { return play->CurrentGame().stats().seconds(); };
        const auto real = [&] { return static_cast<double>(clock.nsecsElapsed()) / 1e9; };
        QTRY_VERIFY_WITH_TIMEOUT(gained() > 2 && gained() > 4 * real(), 20000);
        QCOMPARE(play->CurrentGame().ballSpeed(), Game::BallSpeed);
        QCOMPARE(play->CurrentGame().settings(), PresetSettings(GamePreset::Normal));
        // Back at 1, the game never runs ahead of the clock (but for the
        // time since the frame before, at most a tenth of a second).
        QTest::keyClick(play, Qt::Key_F);
        QCOMPARE(play->FastForward(), 1);
        QCOMPARE(play->windowTitle(), QStringLiteral("試遊 - 自動プレイ：上級者"));
        const double from = gained();
        clock.restart();
        QTest::qWait(500);
        QVERIFY(gained() > from);
        QVERIFY2(gained() - from <= real() + 0.1 + 2 * Game::StepSeconds,
                 qPrintable(QString::number(gained() - from)));
    }

    // The status line counts the balls down; the last one to fall ends the
    // game: no ball, nothing runs, ゲームオーバー; R and a click start again.
    void theLastBallEndsTheGameAndRorAClickStartsAgain() {
        QVERIFY(WritePlaySettings(WithBalls(2)));
        DocumentOf(w)->Replace(Row(12, 30), QString());
        PlayWindow* play = openPlay();
        QVERIFY(play);
        QVERIFY2(play->StatusText().endsWith(QStringLiteral("　ミス 0　残りボール 2")),
                 qPrintable(play->StatusText()));
        play->SetSpeedFactor(4);
        QTest::qWait(static_cast<int>(PlayWindow::ActivationGrace) + 50);
        // The paddle keeps away from the ball until it is gone.
        const auto loseBalls = [&] {
            QTest::keyClick(play, Qt::Key_Space);
            return QTest::qWaitFor(
                [&] {
                    const Game& game = play->CurrentGame();
                    const double x = game.ball().x < Game::FieldWidth / 2 ? 330 : 30;
                    QTest::mouseMove(play, QPoint(static_cast<int>(x), 300));
                    if (game.ball().waiting && !game.over())
                        QTest::keyClick(play, Qt::Key_Space);
                    return game.over();
                },
                20000);
        };
        QVERIFY(loseBalls());
        const GameStats& s = play->CurrentGame().stats();
        QVERIFY(s.gameOver);
        QCOMPARE(s.livesLost, 2);
        QCOMPARE(play->CurrentGame().ballsLeft(), 0);
        QVERIFY2(play->StatusText().startsWith(QStringLiteral("ゲームオーバー 時間 ")),
                 qPrintable(play->StatusText()));
        QVERIFY(play->StatusText().endsWith(QStringLiteral("　残り 12")));
        QCOMPARE(play->HintText(), QStringLiteral("R かクリックでもう一度　Esc 閉じる"));
        QTRY_VERIFY(!play->Animating());
        const std::int64_t steps = s.steps;
        QTest::keyClick(play, Qt::Key_Space);
        QTest::qWait(50);
        QCOMPARE(play->CurrentGame().stats().steps, steps);

        QTest::keyClick(play, Qt::Key_R);
        QVERIFY(!play->CurrentGame().over());
        QCOMPARE(play->CurrentGame().ballsLeft(), 2);
        QVERIFY(loseBalls());
        QTest::mouseClick(play, Qt::LeftButton, {}, QPoint(180, 300));
        QVERIFY(!play->CurrentGame().over());
        QVERIFY(play->CurrentGame().ball().waiting); // a new game, waiting for the launch
        QCOMPARE(play->CurrentGame().stats().livesLost, 0);

        // Unlimited balls: the line says nothing of them, as before.
        QVERIFY(WritePlaySettings(WithBalls(UnlimitedBalls)));
        QTest::keyClick(play, Qt::Key_R);
        QCOMPARE(play->CurrentGame().ballsLeft(), std::nullopt);
        QVERIFY2(play->StatusText().endsWith(QStringLiteral("　ミス 0")),
                 qPrintable(play->StatusText()));
    }

    // 上級者 in the play window is the 上級者 of the difficulty window and the
    // command line: the same seed gives the same game, to the step, with the
    // player's own paddle speed (the mouse's is unlimited).
    void autoPlayPlaysAsTheDifficultyWindowsGames() {
        // A ball fast enough that the player's hand cannot always keep up.
        GameSettings fast = PresetSettings(GamePreset::Normal);
        fast.ballSpeed = 1200;
        QVERIFY(WritePlaySettings(fast));
        const BrickTable stage = Row(4, 2);
        DocumentOf(w)->Replace(stage, QString());
        PlayWindow* play = openPlay();
        QVERIFY(play);
        QTest::keyClick(play, Qt::Key_A);
        QTest::keyClick(play, Qt::Key_R); // a game played by the expert from its start
        QTest::keyClick(play, Qt::Key_F);
        QTest::keyClick(play, Qt::Key_F); // 16 times as fast: the same game, sooner
        QCOMPARE(play->FastForward(), 16);
        QTRY_VERIFY_WITH_TIMEOUT(play->CurrentGame().over(), 60000);
        const Game& shown = play->CurrentGame();

        const SimulationOptions analysis = AnalysisOptions(ExpertPlayer(), ReadPlaySettings());
        Game same(stage, RunGameOptions(analysis, shown.seed()));
        while (!same.over())
            same.step();
        QCOMPARE(shown.stats().steps, same.stats().steps);
        QCOMPARE(shown.stats().hits, same.stats().hits);
        QCOMPARE(shown.stats().paddleHits, same.stats().paddleHits);
        QCOMPARE(shown.stats().livesLost, same.stats().livesLost);
        QCOMPARE(shown.stats().cleared, same.stats().cleared);
        QCOMPARE(shown.paddleX(), same.paddleX());
    }

    // A stage with nothing to play: no player and no key sets it running.
    void aStageWithNothingToPlayNeverRuns() {
        DocumentOf(w)->Replace(BrickTable{}, QString());
        PlayWindow* play = openPlay();
        QVERIFY(play);
        QVERIFY(!play->HintText().startsWith(QStringLiteral("スペースで発射")));
        QTest::keyClick(play, Qt::Key_A);
        QCOMPARE(AutoKey(play), QStringLiteral("expert"));
        QVERIFY(!play->Animating());
        QTest::keyClick(play, Qt::Key_F);
        QTest::qWait(50);
        QVERIFY(!play->Animating());
        QCOMPARE(play->CurrentGame().stats().steps, 0);
    }

    // The play settings as stored at the start: the paddle is drawn, and
    // moved by the keys, at its own width.
    void thePaddleIsAsWideAsTheRulesSay() {
        QVERIFY(WritePlaySettings(PresetSettings(GamePreset::Hard)));
        DocumentOf(w)->Replace(Row(12, 30), QString());
        PlayWindow* play = openPlay();
        QVERIFY(play);
        QCOMPARE(play->CurrentGame().settings(), PresetSettings(GamePreset::Hard));
        QCOMPARE(PaddlePixels(play), 48);

        // Let go of an arrow key, the paddle stays where it is.
        const double start = play->CurrentGame().paddleX();
        QTest::keyPress(play, Qt::Key_Left);
        QTRY_VERIFY(play->CurrentGame().paddleX() < start - 20);
        QTest::keyRelease(play, Qt::Key_Left);
        QTRY_VERIFY(!play->Animating());
        const double stopped = play->CurrentGame().paddleX();
        QVERIFY(stopped > 0);
        QTest::keyClick(play, Qt::Key_Space);
        QTRY_VERIFY(play->CurrentGame().stats().steps > 5);
        QCOMPARE(play->CurrentGame().paddleX(), stopped);

        QVERIFY(WritePlaySettings(PresetSettings(GamePreset::Easy)));
        QTest::keyClick(play, Qt::Key_R);
        QCOMPARE(play->CurrentGame().paddleWidth(), 80.0);
        QCOMPARE(PaddlePixels(play), 80);
    }

    void closingTheEditorClosesThePlayWindow() {
        QPointer<PlayWindow> play = openPlay();
        QVERIFY(play);
        QVERIFY(w->close());
        QTRY_VERIFY(play.isNull());
    }
};

QTEST_MAIN(TestPlay)
#include "test_play.moc"
