// The rules of a set file in the editor: for a stage whose folder's
// dovrane-set.json gives rules, the play window and the difficulty window
// play by them instead of 試遊の設定, which shows them read-only with a box to
// keep one's own for the folder; a stage with no set file, or a broken one,
// plays by 試遊の設定; the box's setting is outside input too.
#include "AnalysisWindow.h"
#include "Dovrane.h"
#include "EditorFixture.h"
#include "Fonts.h"
#include "MenuItem.h"
#include "PlaySettingsDialog.h"
#include "PlayWindow.h"
#include "SettingsFolder.h"
#include "SettingsText.h"
#include "StageRules.h"
#include "UiTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

#include <functional>

using namespace dovrane;
using namespace dovrane::test;

namespace {

const GameSettings Easy = PresetSettings(GamePreset::Easy);
const GameSettings Normal = PresetSettings(GamePreset::Normal);
// What the set files below give: the hard preset with five balls.
const GameSettings SetRules{360, 0.02, 1.5, 48, 5};
const QByteArray SetFileText = R"({"rules": {"preset": "hard", "balls": 5}})";

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Runs `act` on the settings dialog once the editor shows it.
void AnswerSettings(const std::function<void(PlaySettingsDialog*)>& act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<PlaySettingsDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        act(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Ticks or unticks the box from the keyboard, as a user does.
void Tick(QCheckBox* box) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
}

QPushButton* Button(PlaySettingsDialog* d, QDialogButtonBox::StandardButton which) {
    return Child<QDialogButtonBox>(d, "buttons")->button(which);
}

} // namespace

class TestSetRules : public QObject, protected EditorFixture {
    Q_OBJECT

    SettingsFolder settings_;

    // F5's game and F6's figures play by these rules.
    bool BothPlayBy(const GameSettings& expected) {
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            return false;
        QTest::keyClick(w.get(), Qt::Key_F5);
        const PlayWindow* play = WorkspaceOf(w)->PlayWindowShown();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            return false;
        QTest::keyClick(w.get(), Qt::Key_F6);
        const AnalysisWindow* analysis = WorkspaceOf(w)->AnalysisWindowShown();
        if (!play || !analysis)
            return false;
        const bool same =
            play->CurrentGame().settings() == expected && analysis->Rules() == expected;
        if (!same)
            qWarning("play: %s, analysis: %s, expected %s",
                     toString(play->CurrentGame().settings()), toString(analysis->Rules()),
                     toString(expected));
        return same;
    }
    void CloseWindows() {
        if (PlayWindow* play = WorkspaceOf(w)->PlayWindowShown())
            play->close();
        if (AnalysisWindow* analysis = WorkspaceOf(w)->AnalysisWindowShown())
            analysis->close();
    }

  private slots:
    void initTestCase() {
        QCoreApplication::setOrganizationName(QStringLiteral("Dovrane"));
        QCoreApplication::setApplicationName(QStringLiteral("Dovrane"));
        RegisterFontSubstitutions();
    }
    void init() {
        QVERIFY(settings_.Fresh());
        QVERIFY(OpenEditor());
        QVERIFY(WritePlaySettings(Easy)); // one's own
    }
    void cleanup() { CloseEditor(); }

    // The set file's rules in both windows; 試遊の設定 shows them read-only
    // and, with 自分の設定を使う ticked, one's own, in both windows, for that
    // folder alone, also after a restart of the windows.
    void theSetFilesRulesAndOnesOwn() {
        QVERIFY(WriteFile(path(QStringLiteral("dovrane-set.json")), SetFileText));
        SetPath(w, path(QStringLiteral("01.DAT")));
        QVERIFY(BothPlayBy(SetRules));
        QVERIFY(Child<QLabel>(WorkspaceOf(w)->AnalysisWindowShown(), "settings")
                    ->text()
                    .startsWith(QStringLiteral("dovrane-set.json の規則: ボール 360 px/s")));

        MenuItem* item = ItemOf(w, "playSettings");
        AnswerSettings([](PlaySettingsDialog* d) {
            QCOMPARE(Child<QLabel>(d, "setRulesNote")->text(),
                     QStringLiteral("このフォルダーの dovrane-set.json の規則で遊びます。"));
            auto* own = Child<QCheckBox>(d, "ownRules");
            QCOMPARE(own->text(), QStringLiteral("自分の設定を使う"));
            QVERIFY(!own->isChecked());
            QCOMPARE(d->Settings(), SetRules);
            QCOMPARE(Child<QComboBox>(d, "preset")->currentText(), QStringLiteral("カスタム"));
            for (const char* field :
                 {"preset", "ballSpeed", "speedUp", "speedCap", "paddleWidth", "balls"})
                QVERIFY2(!Child<QWidget>(d, field)->isEnabled(), field);
            // Ticked: one's own, to change; OK keeps the choice for the folder.
            Tick(own);
            QCOMPARE(d->Settings(), Easy);
            QVERIFY(Child<QSpinBox>(d, "ballSpeed")->isEnabled());
            QCOMPARE(Child<QComboBox>(d, "preset")->currentText(), QStringLiteral("かんたん"));
            QTest::mouseClick(Button(d, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        item->Action()->trigger();
        QCOMPARE(ReadPlaySettings(), Easy);
        QVERIFY(OwnRulesChosen(path(QStringLiteral("01.DAT"))));
        QVERIFY(BothPlayBy(Easy));
        QVERIFY(Child<QLabel>(WorkspaceOf(w)->AnalysisWindowShown(), "settings")
                    ->text()
                    .startsWith(QStringLiteral("試遊の設定: ボール 240 px/s")));
        // Another stage of the folder too; but not one of another folder.
        QVERIFY(OwnRulesChosen(path(QStringLiteral("02.DAT"))));
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("other")));
        QVERIFY(WriteFile(path(QStringLiteral("other/dovrane-set.json")), SetFileText));
        QCOMPARE(RulesForStage(path(QStringLiteral("other/01.DAT"))).settings, SetRules);

        // Shown again, the box is ticked; unticked, the set's rules come
        // back and one's own are kept as they were.
        AnswerSettings([](PlaySettingsDialog* d) {
            auto* own = Child<QCheckBox>(d, "ownRules");
            QVERIFY(own->isChecked());
            QCOMPARE(d->Settings(), Easy);
            Tick(own);
            QCOMPARE(d->Settings(), SetRules);
            QTest::mouseClick(Button(d, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        item->Action()->trigger();
        QCOMPARE(ReadPlaySettings(), Easy);
        QVERIFY(!OwnRulesChosen(path(QStringLiteral("01.DAT"))));
        QVERIFY(BothPlayBy(SetRules));

        // Cancel keeps everything as it was.
        AnswerSettings([](PlaySettingsDialog* d) {
            Tick(Child<QCheckBox>(d, "ownRules"));
            QTest::mouseClick(Button(d, QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        item->Action()->trigger();
        QVERIFY(!OwnRulesChosen(path(QStringLiteral("01.DAT"))));
        CloseWindows();
    }

    // No file, no set file, a set file without rules or with an error:
    // 試遊の設定, as before there were set files; a broken one is named.
    void otherwiseOnesOwn_data() {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QByteArray>("setFile"); // empty: none
        QTest::addColumn<QString>("note");       // empty: none shown
        QTest::newRow("a stage with no file") << QString() << SetFileText << QString();
        QTest::newRow("no set file") << QStringLiteral("01.DAT") << QByteArray() << QString();
        QTest::newRow("a set file without rules")
            << QStringLiteral("01.DAT") << QByteArray(R"({"order": ["01.DAT"]})") << QString();
        QTest::newRow("a syntax error")
            << QStringLiteral("01.DAT") << QByteArray("{\"rules\": {\"preset\": \"hard\",}}")
            << QStringLiteral(
                   "このフォルダーの dovrane-set.json に誤りがあるため、自分の設定で"
                   "遊びます。\ndovrane-set.json:1:30: error: object is missing after a comma");
        QTest::newRow("rules out of range")
            << QStringLiteral("01.DAT") << QByteArray(R"({"rules": {"ballSpeed": 1e9}})")
            << QStringLiteral("このフォルダーの dovrane-set.json に誤りがあるため、自分の設定で"
                              "遊びます。\ndovrane-set.json: error: rules.ballSpeed: must be a "
                              "speed in px/s from 30 to 3000, not 1000000000");
        QTest::newRow("an error elsewhere")
            << QStringLiteral("01.DAT")
            << QByteArray(R"({"rules": {"preset": "hard"}, "order": ["../01.DAT"]})")
            << QStringLiteral("このフォルダーの dovrane-set.json に誤りがあるため、自分の設定で"
                              "遊びます。\ndovrane-set.json: error: order[0]: '../01.DAT' is not "
                              "a plain file name: it holds '/' or '..'");
        QTest::newRow("a folder in its place")
            << QStringLiteral("01.DAT") << QByteArray("folder")
            << QStringLiteral("このフォルダーの dovrane-set.json に誤りがあるため、自分の設定で"
                              "遊びます。\ndovrane-set.json: error: cannot be read: not a "
                              "regular file");
    }
    void otherwiseOnesOwn() {
        QFETCH(QString, stage);
        QFETCH(QByteArray, setFile);
        QFETCH(QString, note);
        if (setFile == "folder")
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("dovrane-set.json")));
        else if (!setFile.isEmpty())
            QVERIFY(WriteFile(path(QStringLiteral("dovrane-set.json")), setFile));
        if (!stage.isEmpty())
            SetPath(w, path(stage));
        QVERIFY(BothPlayBy(Easy));
        AnswerSettings([note](PlaySettingsDialog* d) {
            QCOMPARE(d->Settings(), Easy);
            QVERIFY(Child<QSpinBox>(d, "ballSpeed")->isEnabled());
            QVERIFY(!d->findChild<QCheckBox*>(QStringLiteral("ownRules")));
            auto* shown = d->findChild<QLabel*>(QStringLiteral("setRulesNote"));
            QCOMPARE(shown ? shown->text() : QString(), note);
            // OK stores one's own as ever.
            Child<QComboBox>(d, "preset")->setFocus();
            QTest::keyClick(Child<QComboBox>(d, "preset"), Qt::Key_Down);
            QTest::mouseClick(Button(d, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        ItemOf(w, "playSettings")->Action()->trigger();
        QCOMPARE(ReadPlaySettings(), Normal);
        CloseWindows();
    }

    // The folders kept for 自分の設定を使う are outside input: a value that
    // is not a list of absolute folders counts as none, and the next choice
    // replaces it.
    void theKeptChoiceIsOutsideInput_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("own");
        QTest::newRow("this folder") << QByteArray("@FOLDER@") << true;
        QTest::newRow("this folder among others")
            << QByteArray("/elsewhere, @FOLDER@, relative") << true;
        QTest::newRow("relative") << QByteArray("relative/path") << false;
        QTest::newRow("a number") << QByteArray("12") << false;
        QTest::newRow("a variant") << QByteArray("@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1)") << false;
        QTest::newRow("garbage") << QByteArray("@Variant(garbage)") << false;
        QTest::newRow("a rectangle") << QByteArray("@Rect(1 2 3 4)") << false;
        QTest::newRow("long") << QByteArray(100000, '/') << false;
        QTest::newRow("binary") << QByteArray("\xff\xfe\x80\x01") << false;
    }
    void theKeptChoiceIsOutsideInput() {
        QFETCH(QByteArray, value);
        QFETCH(bool, own);
        QVERIFY(WriteFile(path(QStringLiteral("dovrane-set.json")), SetFileText));
        const QString stage = path(QStringLiteral("01.DAT"));
        value.replace("@FOLDER@", QFile::encodeName(QFileInfo(dir->path()).canonicalFilePath()));
        QVERIFY(settings_.Write("[play]\nballSpeed=240\nspeedUp=0\nspeedCap=1\npaddleWidth=80\n"
                                "balls=5\nownRulesFolders=" +
                                value + "\n"));
        QCOMPARE(OwnRulesChosen(stage), own);
        QCOMPARE(RulesForStage(stage).settings, own ? Easy : SetRules);
        ChooseOwnRules(stage, true);
        QVERIFY(OwnRulesChosen(stage));
        ChooseOwnRules(stage, false);
        QVERIFY(!OwnRulesChosen(stage));
        QCOMPARE(RulesForStage(stage).settings, SetRules);
    }
};

QTEST_MAIN(TestSetRules)
#include "test_setrules.moc"
