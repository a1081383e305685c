// Saves over files that hold something: the backups a Save keeps of the
// version it replaces, and the questions before a Save over a file that did
// not read whole or was saved again since the copy it was restored from,
// which know the stage's file by any name; file names in messages show as
// they are.
#include "Backups.h"
#include "Dovrane.h"
#include "EditorFixture.h"
#include "FaultStaging.h"
#include "Fonts.h"
#include "Module1.h"
#include "StageFile.h"
#include "StateFiles.h"
#include "UiTest.h"

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using namespace dovrane;
using namespace dovrane::test;
using Result = CommonDialog::Result;

namespace {

QByteArray StageBytes(const BrickTable& table) {
    const std::string text = FormatStage(table);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QStringList BackupsOf(const QString& file) {
    return QDir(BackupFolder(file)).entryList({QStringLiteral("*.DAT")}, QDir::Files, QDir::Name);
}

// A stage file that reads only in part: line 2 lost a field.
QByteArray LossyStage() {
    BrickTable t{};
    t[7] = PlacedBrick(7, {0x00FF00, 9});
    QByteArray bytes = StageBytes(t);
    bytes.replace("\r\n0,0,0,0,0,0\r\n", "\r\n0,0,0,0,0\r\n");
    return bytes;
}

} // namespace

class TestOverwrite : public QObject, protected EditorFixture {
    Q_OBJECT

    void click(double x, double y) {
        Press(CanvasOf(w), Qt::LeftButton, x, y);
        Release(CanvasOf(w), Qt::LeftButton, x, y);
    }

  private slots:
    void initTestCase() { RegisterFontSubstitutions(); }

    void init() {
        QVERIFY(OpenEditor());
        qputenv("XDG_STATE_HOME", QFile::encodeName(path(QStringLiteral("state"))));
        Module1::SetBrush({0x00FFFFFF, 2});
    }

    void cleanup() { CloseEditor(); }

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

    // Backups are named by a number and the time in UTC, so that they sort
    // in the order they were made whatever the clock does: with the clock
    // set back an hour, a day and a year between saves, the last ten stay
    // and the newest is never the one dropped. Names of the older form
    // (local time alone) count as older than any numbered one.
    void backupsKeepTheOrderTheyWereMadeIn() {
        const QString file = path(QStringLiteral("clock.DAT"));
        const QString folder = BackupFolder(file);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(WriteBytes(folder + QStringLiteral("/20991231-235959-999.DAT"), "older form"));
        QDateTime now(QDate(2030, 6, 1), QTime(12, 0), QTimeZone::utc());
        QList<QByteArray> replaced;
        for (int i = 0; i < 12; ++i) {
            const QByteArray bytes = "version " + QByteArray::number(i);
            QVERIFY(WriteBytes(file, bytes));
            replaced << bytes;
            const BackupResult made = KeepBackup(file, std::string_view("the next version"), now);
            QCOMPARE(made.status, BackupResult::Status::Made);
            now = now.addSecs(i % 3 == 0 ? -3600 : i % 3 == 1 ? -86400 : -365 * 86400);
        }
        const QStringList kept = BackupsOf(file);
        QCOMPARE(kept.size(), qsizetype(BackupsKept));
        for (qsizetype i = 0; i < kept.size(); ++i)
            QCOMPARE(ReadAll(folder + QLatin1Char('/') + kept[i]), replaced[i + 2]);
        QVERIFY2(kept.last().startsWith(QStringLiteral("save-00000012-")), qPrintable(kept.last()));
        QVERIFY(kept.last().endsWith(QStringLiteral("Z.DAT")));
    }

    // A Save whose bytes are the file's already keeps no backup: ten
    // presses of Ctrl+S without an edit leave the history as it was.
    void unchangedSavesKeepNoBackup() {
        const QString file = path(QStringLiteral("same.DAT"));
        answer(Result::Confirmed, file);
        click(5, 5);
        w->save_Click();
        click(35, 5);
        w->Superscription_Click();
        const QStringList before = BackupsOf(file);
        QCOMPARE(before.size(), qsizetype(1));
        for (int i = 0; i < 10; ++i)
            w->Superscription_Click();
        QCOMPARE(BackupsOf(file), before);
    }

    // A backup that cannot be made, and a file too large to back up, are
    // said once each time after a backup was made, and the Save goes on.
    void aBackupThatCannotBeMadeIsSaidOnce() {
        const QString file = path(QStringLiteral("kept.DAT"));
        QVERIFY(WriteBytes(file, StageBytes(BrickTable{})));
        // backups/ is a file, where a folder should be.
        QVERIFY(MakePrivateFolder(StateFolder()));
        QVERIFY(WriteBytes(StateFolder() + QStringLiteral("/backups"), "not a folder"));
        MessageCatcher catcher;
        click(5, 5);
        answer(Result::Confirmed, file);
        w->save_Click();
        QCOMPARE(ReadAll(file), StageBytes(w->brickTable()));
        QCOMPARE(catcher.texts.size(), 1);
        QVERIFY2(catcher.texts[0].startsWith(
                     QStringLiteral("「%1」は保存しましたが、置き換える前の版をバックアップ"
                                    "できませんでした（")
                         .arg(QDir::toNativeSeparators(file))),
                 qPrintable(catcher.texts[0]));
        click(35, 5);
        w->Superscription_Click();
        QCOMPARE(ReadAll(file), StageBytes(w->brickTable()));
        QCOMPARE(catcher.texts.size(), 1);

        // Backups work again; then a file over 16 MB is not backed up.
        QVERIFY(QFile::remove(StateFolder() + QStringLiteral("/backups")));
        click(65, 5);
        w->Superscription_Click();
        QCOMPARE(BackupsOf(file).size(), qsizetype(1));
        const QString large = path(QStringLiteral("large.DAT"));
        QVERIFY(WriteBytes(large, "x"));
        QVERIFY(::truncate(Native(large).constData(), MaxBackupSize + 1) == 0);
        answer(Result::Confirmed, large);
        w->save_Click();
        QCOMPARE(ReadAll(large), StageBytes(w->brickTable()));
        QCOMPARE(catcher.texts.size(), 2);
        QCOMPARE(catcher.texts[1],
                 QStringLiteral("「%1」は保存しましたが、置き換える前の版は 16 MB を"
                                "超えるため、バックアップしていません。")
                     .arg(QDir::toNativeSeparators(large)));
    }

    // The question before a Save over a file that did not read whole knows
    // the file by any name: a link to it, or a hard link, asks as its own
    // name does; another file does not.
    void theLossyQuestionKnowsTheFileByAnyName_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("asks");
        QTest::newRow("the same name") << QStringLiteral("same") << true;
        QTest::newRow("a symbolic link") << QStringLiteral("soft") << true;
        QTest::newRow("a hard link") << QStringLiteral("hard") << true;
        QTest::newRow("another file") << QStringLiteral("other") << false;
    }
    void theLossyQuestionKnowsTheFileByAnyName() {
        QFETCH(QString, kind);
        QFETCH(bool, asks);
        const QString file = path(QStringLiteral("lossy.DAT"));
        QVERIFY(WriteBytes(file, LossyStage()));
        QString target = file;
        if (kind == QLatin1String("soft")) {
            target = path(QStringLiteral("soft.DAT"));
            QVERIFY(QFile::link(file, target));
        } else if (kind == QLatin1String("hard")) {
            target = path(QStringLiteral("hard.DAT"));
            QVERIFY(::link(Native(file).constData(), Native(target).constData()) == 0);
        } else if (kind == QLatin1String("other")) {
            target = path(QStringLiteral("other.DAT"));
            QVERIFY(WriteBytes(target, LossyStage()));
        }
        {
            MessageCatcher catcher;
            QVERIFY(w->OpenStage(file));
        }
        MessageCatcher catcher(QStringLiteral("キャンセル"));
        answer(Result::Confirmed, target);
        w->save_Click();
        if (!asks) {
            QVERIFY(catcher.texts.isEmpty());
            QCOMPARE(ReadAll(target), StageBytes(w->brickTable()));
            return;
        }
        QCOMPARE(catcher.texts,
                 QStringList{QStringLiteral("「%1」を上書きすると、読めなかった部分は失われます。")
                                 .arg(QDir::toNativeSeparators(target))});
        QCOMPARE(ReadAll(file), LossyStage());
        QCOMPARE(w->CurrentPath(), file);
    }

    // Every message and question shows a file's name as it is: a name with
    // markup in it is not read as rich text.
    void fileNamesShowAsPlainText() {
        // A slash in a name is a folder: "<b>x</b>.DAT" is "b>.DAT" in "<b>x<".
        QVERIFY(QDir().mkpath(path(QStringLiteral("<b>x<"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("<i>pic<"))));
        const QString lossy = path(QStringLiteral("<b>x</b>.DAT"));
        QVERIFY(WriteBytes(lossy, LossyStage()));
        const QString picture = path(QStringLiteral("<i>pic</i>.DAT"));
        QVERIFY(WriteBytes(picture, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
        MessageCatcher catcher(QStringLiteral("キャンセル"));
        QVERIFY(!w->OpenStage(picture));
        QVERIFY(w->OpenStage(lossy));
        w->Superscription_Click();
        answer(Result::Confirmed, path(QStringLiteral("<u>no</u>/such.DAT")));
        w->save_Click();
        QCOMPARE(catcher.texts.size(), 4);
        QVERIFY(catcher.texts[0].contains(QStringLiteral("<i>pic</i>.DAT")));
        QVERIFY(catcher.texts[2].contains(QStringLiteral("<b>x</b>.DAT")));
        QVERIFY(catcher.texts[3].contains(QStringLiteral("<u>no</u>/such.DAT")));
        for (const Qt::TextFormat format : catcher.formats)
            QCOMPARE(format, Qt::PlainText);
    }
};

QTEST_MAIN(TestOverwrite)
#include "test_overwrite.moc"
