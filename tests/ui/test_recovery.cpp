// The safety nets: the copy of an unsaved stage that outlives a close or a
// crash and is offered at the next start, the backups that a Save keeps of
// the file it replaces, and the question before a Save over a file that did
// not read whole.
#include "Backups.h"
#include "Dovrane.h"
#include "EditorFixture.h"
#include "FaultStaging.h"
#include "Fonts.h"
#include "Module1.h"
#include "Recovery.h"
#include "StageFile.h"
#include "UiTest.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

using namespace dovrane;
using namespace dovrane::test;
using Result = CommonDialog::Result;

namespace {

unsigned ModeOf(const QString& name) {
    struct stat st {};
    return ::stat(QFile::encodeName(name).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

QStringList Copies(const QString& suffix) {
    return QDir(StateFolder()).entryList({QStringLiteral("*") + suffix}, QDir::Files);
}

QByteArray StageBytes(const BrickTable& table) {
    const std::string text = FormatStage(table);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

class TestRecovery : public QObject, protected EditorFixture {
    Q_OBJECT

    void click(double x, double y) {
        Press(CanvasOf(w), Qt::LeftButton, x, y);
        Release(CanvasOf(w), Qt::LeftButton, x, y);
    }
    // A new editor, as at the next start.
    void restart() {
        w.reset();
        FlushDeletes();
        w = std::make_unique<Dovrane>();
        w->show();
    }

  private slots:
    void initTestCase() { RegisterFontSubstitutions(); }

    void init() {
        QVERIFY(OpenEditor());
        qputenv("XDG_STATE_HOME", QFile::encodeName(path(QStringLiteral("state"))));
        Module1::SetBrush({0x00FFFFFF, 2});
    }

    void cleanup() { CloseEditor(); }

    // An edit is copied within two seconds, readable by its owner only; a
    // Save or an undo back to the saved stage removes the copy; a close with
    // unsaved edits keeps it.
    void anUnsavedStageIsCopiedUntilItIsSaved() {
        click(5, 5);
        QTRY_COMPARE_WITH_TIMEOUT(Copies(QStringLiteral(".info")).size(), qsizetype(1), 2000);
        const QString copy = StateFolder() + QLatin1Char('/') + Copies(QStringLiteral(".DAT"))[0];
        QCOMPARE(ModeOf(StateFolder()), 0700u);
        QCOMPARE(ModeOf(copy), 0600u);
        QCOMPARE(ModeOf(StateFolder() + QLatin1Char('/') + Copies(QStringLiteral(".info"))[0]),
                 0600u);
        QCOMPARE(ReadAll(copy), StageBytes(w->brickTable()));

        answer(Result::Confirmed, path(QStringLiteral("a.DAT")));
        w->save_Click();
        QTRY_VERIFY(Copies(QStringLiteral(".DAT")).isEmpty());
        QVERIFY(Copies(QStringLiteral(".info")).isEmpty());

        click(35, 5);
        QTRY_COMPARE_WITH_TIMEOUT(Copies(QStringLiteral(".DAT")).size(), qsizetype(1), 2000);
        w->undo_Click();
        QTRY_VERIFY(Copies(QStringLiteral(".DAT")).isEmpty());

        click(65, 5);
        w.reset(); // closed at once, before the second has passed
        FlushDeletes();
        QCOMPARE(Copies(QStringLiteral(".DAT")).size(), qsizetype(1));
    }

    // The next editor offers the copy of one that has ended: 復元 shows it
    // under its path, unsaved, with undo back to the empty stage, and a
    // lossy file's question still comes before its first Save. While that
    // editor runs, no other offers its copy; 破棄 removes it for good.
    void aLeftCopyIsOfferedRestoredOrDiscarded() {
        const QString file = path(QStringLiteral("lossy.DAT"));
        BrickTable saved{};
        saved[3] = PlacedBrick(3, {0x0000FF, 5});
        QVERIFY(WriteBytes(file, StageBytes(saved) + "oops\r\n"));
        {
            MessageCatcher catcher;
            answer(Result::Confirmed, file);
            w->open_Click();
            QCOMPARE(catcher.texts.size(), 1);
        }
        click(5, 5);
        const BrickTable edited = w->brickTable();
        restart();
        QCOMPARE(w->brickTable(), BrickTable{});

        {
            MessageCatcher catcher(QStringLiteral("復元(&R)"));
            QVERIFY(w->OfferRecovery());
            QCOMPARE(catcher.texts.size(), 1);
            QVERIFY2(catcher.texts[0].startsWith(
                         QStringLiteral("前回保存されなかった変更があります（lossy.DAT、")),
                     qPrintable(catcher.texts[0]));
            QVERIFY(catcher.texts[0].endsWith(QStringLiteral("の時点）。復元しますか？")));
        }
        QCOMPARE(w->brickTable(), edited);
        QCOMPARE(w->CurrentPath(), file);
        QVERIFY(DocumentOf(w)->IsModified());
        {
            // Another editor while this one runs: nothing to offer.
            Dovrane other;
            MessageCatcher catcher;
            QVERIFY(!other.OfferRecovery());
            QVERIFY(catcher.texts.isEmpty());
        }
        {
            MessageCatcher catcher(QStringLiteral("キャンセル"));
            w->Superscription_Click();
            QCOMPARE(catcher.texts.size(), 1);
            QVERIFY(catcher.texts[0].contains(QStringLiteral("読めなかった部分は失われます")));
        }
        w->undo_Click();
        QCOMPARE(w->brickTable(), BrickTable{});
        w->redo_Click();

        restart(); // the restored stage, still unsaved, is offered again
        {
            MessageCatcher catcher(QStringLiteral("破棄(&D)"));
            QVERIFY(!w->OfferRecovery());
            QCOMPARE(catcher.texts.size(), 1);
        }
        QCOMPARE(w->brickTable(), BrickTable{});
        QVERIFY(Copies(QStringLiteral(".DAT")).isEmpty());
        restart();
        MessageCatcher catcher;
        QVERIFY(!w->OfferRecovery());
        QVERIFY(catcher.texts.isEmpty());
    }

    // Copies that someone else wrote or that broke are skipped, whatever
    // they hold.
    void brokenCopiesAreSkipped_data() {
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<QByteArray>("stage");
        const QByteArray good = StageBytes(BrickTable{}); // an empty stage reads clean
        const QByteArray saved = "\nsaved=1700000000000\nlost-line=0\n";
        QByteArray noise(4096, '\0');
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = static_cast<char>((i * 7919) % 251);
        QTest::newRow("empty info") << QByteArray() << good;
        QTest::newRow("noise") << noise << good;
        QTest::newRow("another magic") << ("dovrane-recovery 2\npath=" + saved) << good;
        QTest::newRow("a relative path") << ("dovrane-recovery 1\npath=a.DAT" + saved) << good;
        QTest::newRow("no time") << QByteArray("dovrane-recovery 1\npath=\nlost-line=0\n") << good;
        QTest::newRow("a time that is no number")
            << QByteArray("dovrane-recovery 1\npath=\nsaved=soon\nlost-line=0\n") << good;
        QTest::newRow("a negative line")
            << QByteArray("dovrane-recovery 1\npath=\nsaved=1\nlost-line=-3\n") << good;
        QTest::newRow("over 64 KB")
            << ("dovrane-recovery 1\npath=" + saved + QByteArray(70000, 'x')) << good;
        QTest::newRow("no stage file") << ("dovrane-recovery 1\npath=" + saved) << QByteArray();
    }
    void brokenCopiesAreSkipped() {
        QFETCH(QByteArray, info);
        QFETCH(QByteArray, stage);
        QVERIFY(QDir().mkpath(StateFolder()));
        const QString id = QStringLiteral("0123abcd-0000-0000-0000-000000000000");
        QVERIFY(WriteBytes(StateFolder() + QLatin1Char('/') + id + QStringLiteral(".info"), info));
        if (!stage.isNull())
            QVERIFY(
                WriteBytes(StateFolder() + QLatin1Char('/') + id + QStringLiteral(".DAT"), stage));
        MessageCatcher catcher;
        QVERIFY(!w->OfferRecovery());
        QVERIFY(catcher.texts.isEmpty());
        QCOMPARE(w->brickTable(), BrickTable{});
    }

    // Twelve saves to one file: the eleven versions replaced, of which the
    // last ten stay, byte for byte, in a folder that names the file.
    void savesKeepTheLastTenVersions() {
        const QString file = path(QStringLiteral("kept.DAT"));
        answer(Result::Confirmed, file);
        QList<QByteArray> versions;
        for (int i = 0; i < 12; ++i) {
            click(5 + 30 * i, 5);
            if (i == 0)
                w->save_Click();
            else
                w->Superscription_Click();
            versions << ReadAll(file);
        }
        const QString folder = BackupFolder(file);
        QCOMPARE(ModeOf(folder), 0700u);
        QCOMPARE(ReadAll(folder + QStringLiteral("/path")), QFile::encodeName(file) + '\n');
        const QStringList kept =
            QDir(folder).entryList({QStringLiteral("*.DAT")}, QDir::Files, QDir::Name);
        QCOMPARE(kept.size(), qsizetype(BackupsKept));
        for (qsizetype i = 0; i < kept.size(); ++i) {
            QCOMPARE(ReadAll(folder + QLatin1Char('/') + kept[i]), versions[i + 1]);
            QCOMPARE(ModeOf(folder + QLatin1Char('/') + kept[i]), 0600u);
        }
    }

    // A file that did not read whole: the first Save to it asks; キャンセル
    // and Esc write nothing, 名前を付けて保存 writes elsewhere, 上書き保存
    // writes, and from then on the file counts as clean.
    void aSaveOverALossyFileAsksFirst() {
        const QString file = path(QStringLiteral("lossy.DAT"));
        BrickTable t{};
        t[7] = PlacedBrick(7, {0x00FF00, 9});
        QByteArray bytes = StageBytes(t);
        bytes.replace("\r\n0,0,0,0,0,0\r\n", "\r\n0,0,0,0,0\r\n"); // line 2 lost a field
        QVERIFY(WriteBytes(file, bytes));
        {
            MessageCatcher catcher;
            answer(Result::Confirmed, file);
            w->open_Click();
            QCOMPARE(catcher.texts, QStringList{QStringLiteral(
                                        "このファイルにはステージとして読めない部分があります"
                                        "（2 行目）。保存すると、その部分は失われます。")});
        }
        for (const QString& press : {QStringLiteral("キャンセル"), QStringLiteral("Esc")}) {
            MessageCatcher catcher(press);
            w->Superscription_Click();
            QCOMPARE(
                catcher.texts,
                QStringList{QStringLiteral("「%1」を上書きすると、読めなかった部分は失われます。")
                                .arg(QDir::toNativeSeparators(file))});
            QCOMPARE(ReadAll(file), bytes);
        }
        const QString other = path(QStringLiteral("other.DAT"));
        {
            MessageCatcher catcher(QStringLiteral("名前を付けて保存(&A)..."));
            answer(Result::Confirmed, other);
            w->Superscription_Click();
            QCOMPARE(ReadAll(file), bytes);
            QCOMPARE(ReadAll(other), StageBytes(w->brickTable()));
            QCOMPARE(w->CurrentPath(), other);
        }
        {
            MessageCatcher catcher(QStringLiteral("上書き保存(&S)"));
            QVERIFY(w->OpenStage(file));
            w->Superscription_Click();
            QCOMPARE(catcher.texts.size(), 2); // the Open's message and the question
            QCOMPARE(ReadAll(file), StageBytes(w->brickTable()));
            click(100, 100);
            w->Superscription_Click();
            QCOMPARE(catcher.texts.size(), 2);
            QCOMPARE(ReadAll(file), StageBytes(w->brickTable()));
        }
    }

    // A file that is not a stage is not opened, from the menu, the command
    // line or a drop alike, and Save then writes where it wrote before.
    void aFileThatIsNoStageIsNotOpened() {
        const QString picture = path(QStringLiteral("picture.DAT"));
        QVERIFY(WriteBytes(picture, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
        click(5, 5);
        const BrickTable before = w->brickTable();
        MessageCatcher catcher;
        answer(Result::Confirmed, picture);
        w->open_Click();
        QVERIFY(!w->OpenStage(picture));
        QCOMPARE(catcher.texts.size(), 2);
        QCOMPARE(catcher.texts[0], QStringLiteral("「%1」はステージのファイルではありません。")
                                       .arg(QDir::toNativeSeparators(picture)));
        QCOMPARE(w->brickTable(), before);
        QCOMPARE(w->CurrentPath(), QString());
        QVERIFY(DocumentOf(w)->IsModified());
    }
};

QTEST_MAIN(TestRecovery)
#include "test_recovery.moc"
