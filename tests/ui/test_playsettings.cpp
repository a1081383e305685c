// The play settings: the dialog in the View menu, what it keeps, and the
// settings file read back as the outside input it is: whatever it holds, the
// play window gets rules it can play.
#include "Dovrane.h"
#include "EditorFixture.h"
#include "Fonts.h"
#include "MenuItem.h"
#include "PlaySettingsDialog.h"
#include "PlayWindow.h"
#include "RecordedPlay.h"
#include "SettingsFolder.h"
#include "SettingsText.h"
#include "UiTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace dovrane;
using namespace dovrane::test;

Q_DECLARE_METATYPE(dovrane::GameSettings)

namespace {

const GameSettings Easy = PresetSettings(GamePreset::Easy);
const GameSettings Normal = PresetSettings(GamePreset::Normal);
const GameSettings Hard = PresetSettings(GamePreset::Hard);

// The settings file with the values as written; without balls as the
// program wrote it before there were balls.
QByteArray Ini(const QByteArray& ballSpeed, const QByteArray& speedUp, const QByteArray& speedCap,
               const QByteArray& paddleWidth, const std::optional<QByteArray>& balls = {}) {
    return "[play]\nballSpeed=" + ballSpeed + "\nspeedUp=" + speedUp + "\nspeedCap=" + speedCap +
           "\npaddleWidth=" + paddleWidth + "\n" +
           (balls ? "balls=" + *balls + "\n" : QByteArray());
}

GameSettings With(GameSettings s, int balls) {
    s.balls = balls;
    return s;
}

// Runs `act` on the settings dialog once it shows (as the modal window), so
// that a test can answer a dialog that the editor runs.
class DialogAnswer {
  public:
    explicit DialogAnswer(std::function<void(PlaySettingsDialog*)> act) : act_(std::move(act)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<PlaySettingsDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer_.stop();
            ++shown;
            act_(dialog);
            if (dialog->isVisible()) // a failed check must not leave it open
                dialog->reject();
        });
        timer_.start(5);
    }
    int shown = 0;

  private:
    std::function<void(PlaySettingsDialog*)> act_;
    QTimer timer_;
};

template <typename T> T* Field(PlaySettingsDialog* d, const char* name) {
    return Child<T>(d, name);
}

// Types `text` over what a spin box shows, as a user does.
void Type(QAbstractSpinBox* box, const QString& text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
}

QPushButton* Button(PlaySettingsDialog* d, QDialogButtonBox::StandardButton which) {
    return Child<QDialogButtonBox>(d, "buttons")->button(which);
}

bool SomethingStored() {
    return !QSettings().allKeys().isEmpty();
}

} // namespace

class TestPlaySettings : public QObject, protected EditorFixture {
    Q_OBJECT

    SettingsFolder settings_;

  private slots:
    void initTestCase() {
        // As the program names itself.
        QCoreApplication::setOrganizationName(QStringLiteral("Dovrane"));
        QCoreApplication::setApplicationName(QStringLiteral("Dovrane"));
        RegisterFontSubstitutions();
    }

    void init() { QVERIFY(settings_.Fresh()); }

    void cleanup() { CloseEditor(); }

    void theFileIsReadAsOutsideInput_data() {
        QTest::addColumn<bool>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<GameSettings>("expected");
        const auto row = [](const char* name, const QByteArray& bytes, const GameSettings& s) {
            QTest::newRow(name) << true << bytes << s;
        };
        QTest::newRow("no file") << false << QByteArray() << Normal;
        row("hard, as the dialog writes it", Ini("360", "0.02", "1.5", "48"), Hard);
        row("lowest ends of the ranges", Ini("30", "0", "1", "6"), GameSettings{30, 0, 1, 6});
        row("highest ends", Ini("3000", "1", "10", "360"), GameSettings{3000, 1, 10, 360});
        row("fractions", Ini("250.5", "0.035", "2.25", "70.25"),
            GameSettings{250.5, 0.035, 2.25, 70.25});
        row("exponents", Ini("2.4e2", "0", "1e0", "8e1"), Easy);
        row("keys in another order, other keys beside",
            "[other]\nx=1\n[play]\npaddleWidth=48\nspeedCap=1.5\nfoo=bar\nspeedUp=0.02\n"
            "ballSpeed=360\n",
            Hard);

        // From here on, the normal rules (but for the last row).
        row("empty file", "", Normal);
        row("one value missing", "[play]\nballSpeed=360\nspeedUp=0.02\nspeedCap=1.5\n", Normal);
        row("values outside their section",
            "ballSpeed=360\nspeedUp=0.02\nspeedCap=1.5\npaddleWidth=48\n", Normal);
        row("keys in other case",
            "[play]\nBallSpeed=360\nSpeedUp=0.02\nSpeedCap=1.5\nPaddleWidth=48\n", Normal);
        for (const char* notANumber :
             {"nan", "NaN", "-nan", "inf", "-inf", "infinity", "1e999", "-1e999"})
            QTest::addRow("ball speed %s", notANumber)
                << true << Ini(notANumber, "0.02", "1.5", "48") << Normal;
        row("paddle width nan", Ini("360", "0.02", "1.5", "nan"), Normal);
        row("speed-up nan", Ini("360", "nan", "1.5", "48"), Normal);
        row("cap inf", Ini("360", "0.02", "inf", "48"), Normal);
        row("100,000 digits", Ini(QByteArray(100000, '9'), "0.02", "1.5", "48"), Normal);
        row("ball speed just below", Ini("29.999", "0", "1", "60"), Normal);
        row("ball speed just above", Ini("3000.001", "0", "1", "60"), Normal);
        row("speed-up below 0", Ini("300", "-0.01", "1", "60"), Normal);
        row("speed-up above 1", Ini("300", "1.01", "1", "60"), Normal);
        row("cap below 1", Ini("300", "0", "0.99", "60"), Normal);
        row("cap above 10", Ini("300", "0", "10.01", "60"), Normal);
        row("paddle below 6", Ini("300", "0", "1", "5.9"), Normal);
        row("paddle above 360", Ini("300", "0", "1", "360.5"), Normal);
        row("negative paddle", Ini("300", "0", "1", "-60"), Normal);
        for (const char* text :
             {"", "fast", "300px", "0x12c", "\xef\xbc\x93\xef\xbc\x90\xef\xbc\x90", "300, 400",
              "300 400", "3,00", "1e", "--300", "true", "\xff\xfe\x80", "@Rect(1 2 3 4)",
              "@Size(300 300)", "@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1)", "@Variant(garbage)",
              "@Variant(\\0\\0\\0\\n\\xff\\xff\\xff\\xfe)", "@Invalid()"})
            QTest::addRow("ball speed \"%s\"", text)
                << true << Ini(text, "0.02", "1.5", "48") << Normal;
        QByteArray noise;
        for (int i = 0; i < 4096; ++i)
            noise += static_cast<char>((i * 7919) % 256);
        row("binary noise", noise, Normal);
        // Qt's reader stops at what it cannot read; the values before stand.
        row("noise after the values", Ini("360", "0.02", "1.5", "48") + noise, Hard);

        // The balls: 1 to 9 or unlimited, as written; anything else, or none,
        // gives the preset's (the normal one's for rules of one's own).
        row("balls as the dialog writes them", Ini("360", "0.02", "1.5", "48", "1"), With(Hard, 1));
        row("nine balls", Ini("240", "0", "1", "80", "9"), With(Easy, 9));
        row("unlimited balls", Ini("300", "0", "1", "60", "unlimited"),
            With(Normal, UnlimitedBalls));
        row("easy, from before there were balls", Ini("240", "0", "1", "80"), Easy);
        row("own rules, from before there were balls", Ini("250.5", "0.035", "2.25", "70.25"),
            GameSettings{250.5, 0.035, 2.25, 70.25, 3});
        for (const char* bad : {"0", "10", "-1", "3.5", "1e0", "Unlimited", "inf", "nan", "", "x",
                                "99999999999999999999", "@Variant(garbage)"})
            QTest::addRow("easy, balls \"%s\"", bad)
                << true << Ini("240", "0", "1", "80", bad) << Easy;
        row("own rules, bad balls", Ini("300", "0", "1", "70", "0"),
            GameSettings{300, 0, 1, 70, 3});
        // A bad value of the ball or the paddle still gives the normal rules.
        row("bad ball speed, good balls", Ini("nan", "0", "1", "80", "7"), Normal);
    }
    void theFileIsReadAsOutsideInput() {
        QFETCH(bool, file);
        QFETCH(QByteArray, bytes);
        QFETCH(GameSettings, expected);
        if (file)
            QVERIFY(settings_.Write(bytes));
        const GameSettings read = ReadPlaySettings();
        QCOMPARE(read, expected);
        QCOMPARE(SettingsProblem(read), std::string());
        // The dialog shows the rules the window will play by.
        PlaySettingsDialog dialog(nullptr);
        if (expected == Normal)
            QCOMPARE(dialog.CurrentChoice(), PlaySettingsDialog::Normal);
        // Settings that cannot be played are never stored.
        GameSettings unplayable = Hard;
        unplayable.ballSpeed = qQNaN();
        QVERIFY(!WritePlaySettings(unplayable));
        QCOMPARE(ReadPlaySettings(), expected);
    }

    // The list sets the fields; fields that match a preset show it, others
    // show カスタム; the cap is greyed out while the ball does not speed up.
    void theDialogShowsPresetsAndCustomValues() {
        PlaySettingsDialog d(nullptr);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.windowTitle(), QStringLiteral("試遊の設定"));
        auto* preset = Field<QComboBox>(&d, "preset");
        auto* ballSpeed = Field<QSpinBox>(&d, "ballSpeed");
        auto* speedUp = Field<QDoubleSpinBox>(&d, "speedUp");
        auto* speedCap = Field<QDoubleSpinBox>(&d, "speedCap");
        auto* paddleWidth = Field<QSpinBox>(&d, "paddleWidth");
        auto* balls = Field<QSpinBox>(&d, "balls");
        QStringList entries;
        for (int i = 0; i < preset->count(); ++i)
            entries << preset->itemText(i);
        QCOMPARE(entries, (QStringList{QStringLiteral("かんたん"), QStringLiteral("ふつう"),
                                       QStringLiteral("むずかしい"), QStringLiteral("カスタム")}));
        QCOMPARE(preset->currentText(), QStringLiteral("ふつう"));
        QCOMPARE(ballSpeed->text(), QStringLiteral("300 px/秒"));
        QCOMPARE(speedUp->text(), QStringLiteral("0.0 %"));
        QCOMPARE(speedCap->text(), QStringLiteral("1.00 倍"));
        QCOMPARE(paddleWidth->text(), QStringLiteral("60 px"));
        QCOMPARE(balls->text(), QStringLiteral("3"));
        QVERIFY(!speedCap->isEnabled());
        QCOMPARE(Button(&d, QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
        QCOMPARE(Button(&d, QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));

        // The keyboard goes through the list as a user does.
        preset->setFocus();
        QTest::keyClick(preset, Qt::Key_Up);
        QCOMPARE(d.Settings(), Easy);
        QCOMPARE(paddleWidth->text(), QStringLiteral("80 px"));
        QCOMPARE(balls->text(), QStringLiteral("5"));
        QTest::keyClick(preset, Qt::Key_Down);
        QTest::keyClick(preset, Qt::Key_Down);
        QCOMPARE(d.Settings(), Hard);
        QCOMPARE(speedUp->text(), QStringLiteral("2.0 %"));
        QCOMPARE(speedCap->text(), QStringLiteral("1.50 倍"));
        QVERIFY(speedCap->isEnabled());

        Type(paddleWidth, QStringLiteral("50"));
        QCOMPARE(d.Settings().paddleWidth, 50.0);
        QCOMPARE(preset->currentText(), QStringLiteral("カスタム"));
        Type(paddleWidth, QStringLiteral("48"));
        QCOMPARE(preset->currentText(), QStringLiteral("むずかしい"));
        // The balls' lowest value is 無制限; other balls than the preset's
        // are rules of one's own.
        balls->setFocus();
        QTest::keyClick(balls, Qt::Key_Down);
        QCOMPARE(balls->text(), QStringLiteral("2"));
        QCOMPARE(preset->currentText(), QStringLiteral("カスタム"));
        QTest::keyClick(balls, Qt::Key_Down);
        QTest::keyClick(balls, Qt::Key_Down);
        QCOMPARE(balls->text(), QStringLiteral("無制限"));
        QCOMPARE(d.Settings().balls, UnlimitedBalls);
        QCOMPARE(SettingsProblem(d.Settings()), std::string());
        Type(balls, QStringLiteral("3"));
        QCOMPARE(preset->currentText(), QStringLiteral("むずかしい"));
        // Custom keeps what the fields show.
        Type(speedUp, QStringLiteral("3.5"));
        Type(ballSpeed, QStringLiteral("420"));
        QTest::keyClick(preset, Qt::Key_Down);
        QCOMPARE(preset->currentText(), QStringLiteral("カスタム"));
        QCOMPARE(d.Settings(), (GameSettings{420, 0.035, 1.5, 48}));
        // The fields keep to the ranges the game takes.
        Type(ballSpeed, QStringLiteral("9999"));
        Type(paddleWidth, QStringLiteral("1000"));
        Type(speedUp, QStringLiteral("250"));
        QCOMPARE(SettingsProblem(d.Settings()), std::string());
        QVERIFY(!SomethingStored()); // nothing until OK
    }

    // From the menu: Cancel keeps what was stored, OK stores what the dialog
    // shows; the play window plays by it from its next start on.
    void theMenuAsksAndThePlayWindowTakesTheRulesAtItsNextStart() {
        QVERIFY(OpenEditor());
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        MenuItem* item = ItemOf(w, "playSettings");
        QCOMPARE(item->Action()->text(), QStringLiteral("試遊の設定(&S)..."));
        {
            DialogAnswer answer([this](PlaySettingsDialog* d) {
                QCOMPARE(d->parentWidget(), w.get());
                Child<QComboBox>(d, "preset")->setFocus();
                QTest::keyClick(Child<QComboBox>(d, "preset"), Qt::Key_Down);
                QCOMPARE(d->Settings(), Hard);
                QTest::mouseClick(Button(d, QDialogButtonBox::Cancel), Qt::LeftButton);
            });
            item->Action()->trigger();
            QCOMPARE(answer.shown, 1);
        }
        QVERIFY(!SomethingStored());
        QCOMPARE(ReadPlaySettings(), Normal);

        // (The offscreen platform gives the keyboard back to no window.)
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w.get(), Qt::Key_F5);
        PlayWindow* play = WorkspaceOf(w)->PlayWindowShown();
        QVERIFY(play);
        QCOMPARE(play->CurrentGame().settings(), Normal);

        {
            DialogAnswer answer([](PlaySettingsDialog* d) {
                QCOMPARE(d->CurrentChoice(), PlaySettingsDialog::Normal);
                Child<QComboBox>(d, "preset")->setFocus();
                QTest::keyClick(Child<QComboBox>(d, "preset"), Qt::Key_Down);
                QTest::mouseClick(Button(d, QDialogButtonBox::Ok), Qt::LeftButton);
            });
            item->Action()->trigger();
            QCOMPARE(answer.shown, 1);
        }
        QCOMPARE(ReadPlaySettings(), Hard);
        // The game under way keeps its rules; the next one takes the new.
        QCOMPARE(play->CurrentGame().settings(), Normal);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w.get(), Qt::Key_F5);
        QCOMPARE(WorkspaceOf(w)->PlayWindowShown(), play);
        QCOMPARE(play->CurrentGame().settings(), Hard);
        QCOMPARE(play->CurrentGame().paddleWidth(), 48.0);

        // Opened again, the dialog shows what was stored.
        {
            DialogAnswer answer([](PlaySettingsDialog* d) {
                QCOMPARE(d->CurrentChoice(), PlaySettingsDialog::Hard);
                QCOMPARE(Child<QComboBox>(d, "preset")->currentText(),
                         QStringLiteral("むずかしい"));
                Type(Child<QSpinBox>(d, "paddleWidth"), QStringLiteral("100"));
                QTest::keyClick(d, Qt::Key_Return); // OK is the default button
            });
            item->Action()->trigger();
            QCOMPARE(answer.shown, 1);
        }
        QCOMPARE(ReadPlaySettings(), (GameSettings{360, 0.02, 1.5, 100}));
        QTest::keyClick(play, Qt::Key_R);
        QCOMPARE(play->CurrentGame().paddleWidth(), 100.0);
    }

    // プレイを記録する is on until it is turned off; 記録を消去... names what
    // it would remove and removes nothing unless told to.
    void recordingIsOnAndClearingTheRecordingsAsksFirst() {
        QVERIFY(ReadRecordPlays());
        PlaysFolder plays;
        PlayRecordings& recordings = PlayRecordings::Instance();
        recordings.Save(RecordedGame(60, 1));
        recordings.Save(RecordedGame(48, 2));
        recordings.WaitForWork();
        QCOMPARE(recordings.Summarize().games, 2);
        // 108 seconds with the ball in play.
        const QString question =
            QStringLiteral("記録したプレイ（2 件、1.8 分）をすべて消去しますか？");

        PlaySettingsDialog dialog(nullptr);
        auto* record = Child<QCheckBox>(&dialog, "record");
        QCOMPARE(record->text(), QStringLiteral("プレイを記録する"));
        QVERIFY(record->isChecked());
        auto* clear = Child<QPushButton>(&dialog, "clearRecordings");
        QCOMPARE(clear->text(), QStringLiteral("記録を消去..."));
        for (const QString& answer : {QStringLiteral("キャンセル"), QStringLiteral("Esc")}) {
            MessageCatcher no(answer);
            clear->click();
            QCOMPARE(no.texts, QStringList{question});
            recordings.WaitForWork();
            QCOMPARE(recordings.Summarize().games, 2);
        }
        {
            MessageCatcher yes(QStringLiteral("消去(&D)"));
            clear->click();
            QCOMPARE(yes.texts, QStringList{question});
        }
        recordings.WaitForWork();
        QCOMPARE(recordings.Summarize().games, 0);
        QCOMPARE(QDir(plays.path()).entryList(QDir::Files), QStringList());

        record->setChecked(false);
        dialog.accept();
        QVERIFY(!ReadRecordPlays());
        PlaySettingsDialog again(nullptr);
        QVERIFY(!Child<QCheckBox>(&again, "record")->isChecked());
    }
};

QTEST_MAIN(TestPlaySettings)
#include "test_playsettings.moc"
