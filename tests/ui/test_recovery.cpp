// The copy of unsaved edits that outlives an Open, a close or a crash: it is
// written within two seconds, kept until the edits reach a file or are
// discarded, offered at the next start and when its file is opened again,
// and said when it cannot be written; what ended editors left half-written
// is offered if it reads or removed; copies are read only from a folder that
// is the user's own.
#include "Dovrane.h"
#include "EditorFixture.h"
#include "FaultStaging.h"
#include "Fonts.h"
#include "Module1.h"
#include "Recovery.h"
#include "StageFile.h"
#include "StateFiles.h"
#include "UiTest.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLockFile>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <optional>

using namespace dovrane;
using namespace dovrane::test;
using Result = CommonDialog::Result;

namespace {

// The copies in the state folder.
QStringList Copies() {
    return QDir(StateFolder()).entryList({QStringLiteral("*.recovery")}, QDir::Files);
}

RecoveredStage CopyAt(const QString& name) {
    RecoveredStage stage;
    if (!ParseRecoveryCopy(ReadAll(StateFolder() + QLatin1Char('/') + name), stage))
        stage.path = QStringLiteral("<not a copy>");
    return stage;
}

QByteArray StageBytes(const BrickTable& table) {
    const std::string text = FormatStage(table);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

BrickTable OneBrick(int slot, std::int32_t color) {
    BrickTable t{};
    t[static_cast<std::size_t>(slot)] = PlacedBrick(slot, {color, 5});
    return t;
}

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

constexpr const char* Id7 = "77777777-7777-4777-8777-777777777777";

// A copy as an editor writes it, of a stage with one brick, for a file.
QByteArray GoodCopy(const QString& path) {
    RecoveredStage stage;
    stage.path = path;
    stage.savedAt = QDateTime::fromMSecsSinceEpoch(1700000000000);
    stage.table = OneBrick(7, 0x0000FF);
    return FormatRecoveryCopy(stage);
}

} // namespace

class TestRecovery : public QObject, protected EditorFixture {
    Q_OBJECT

    std::unique_ptr<PrivateMounts> mounts;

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
    // A file dropped on the window.
    void drop(const QString& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(w.get(), &enter);
        QDragMoveEvent move(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w.get(), &move);
        QDropEvent dropped(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton,
                           Qt::NoModifier);
        QApplication::sendEvent(w.get(), &dropped);
        QCoreApplication::processEvents(); // the file opens once the drop is over
    }
    QString state(const QString& name) const { return StateFolder() + QLatin1Char('/') + name; }
    QByteArray noMounts() const {
        return "cannot mount a small file system here (needs CAP_SYS_ADMIN): " +
               mounts->Reason().toLocal8Bit();
    }

  private slots:
    void initTestCase() {
        RegisterFontSubstitutions();
        // Before any editor starts its writer's thread, which takes the
        // mounts of the thread that starts it.
        mounts = std::make_unique<PrivateMounts>();
    }

    void init() {
        QVERIFY(OpenEditor());
        qputenv("XDG_STATE_HOME", QFile::encodeName(path(QStringLiteral("state"))));
        Module1::SetBrush({0x00FFFFFF, 2});
    }

    void cleanup() {
        w.reset();
        FlushDeletes();
        mounts->UnmountAll();
        CloseEditor();
    }

    // An edit is copied within two seconds, in one file readable by its
    // owner only; a Save or an undo back to the saved stage removes the
    // copy; a close with unsaved edits keeps it and asks nothing.
    void anUnsavedStageIsCopiedUntilItIsSaved() {
        click(5, 5);
        QTRY_COMPARE_WITH_TIMEOUT(Copies().size(), qsizetype(1), 2000);
        QCOMPARE(ModeOf(StateFolder()), 0700u);
        QCOMPARE(ModeOf(state(Copies()[0])), 0600u);
        QCOMPARE(CopyAt(Copies()[0]).table, w->brickTable());
        QCOMPARE(CopyAt(Copies()[0]).path, QString());

        answer(Result::Confirmed, path(QStringLiteral("a.DAT")));
        w->save_Click();
        QTRY_VERIFY(Copies().isEmpty());

        click(35, 5);
        QTRY_COMPARE_WITH_TIMEOUT(Copies().size(), qsizetype(1), 2000);
        w->undo_Click();
        QTRY_VERIFY(Copies().isEmpty());

        click(65, 5);
        const BrickTable edited = w->brickTable();
        {
            MessageCatcher catcher;
            QVERIFY(w->close()); // before the second has passed
            QVERIFY(catcher.texts.isEmpty());
        }
        QCOMPARE(Copies().size(), qsizetype(1));
        QCOMPARE(CopyAt(Copies()[0]).table, edited);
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
            QVERIFY(catcher.texts[0].endsWith(QStringLiteral(" の時点）。復元しますか？")));
            QVERIFY(!catcher.texts[0].contains(QStringLiteral("そのあと")));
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
        QVERIFY(!DocumentOf(w)->IsModified()); // the stage there before the restore
        w->redo_Click();

        restart(); // the restored stage, still unsaved, is offered again
        {
            MessageCatcher catcher(QStringLiteral("破棄(&D)"));
            QVERIFY(!w->OfferRecovery());
            QCOMPARE(catcher.texts.size(), 1);
        }
        QCOMPARE(w->brickTable(), BrickTable{});
        QTRY_VERIFY(Copies().isEmpty());
        restart();
        MessageCatcher catcher;
        QVERIFY(!w->OfferRecovery());
        QVERIFY(catcher.texts.isEmpty());
    }

    // Edits of a.DAT, then another stage opened from the menu or dropped:
    // the copy of a.DAT's edits stays. Undo back to them carries on with
    // the same copy, not a second one; an Open of a.DAT offers them (ファイルを開く opens the
    // file and keeps them), as does an Open of it in the next editor, and
    // after that restore another Open keeps them again for the next start.
    void anOpenKeepsTheEditsOfTheStageItLeaves() {
        const QString a = path(QStringLiteral("a.DAT")), b = path(QStringLiteral("b.DAT"));
        QVERIFY(WriteStageFile(QFile::encodeName(a).toStdString(), OneBrick(0, 0x0000FF)));
        QVERIFY(WriteStageFile(QFile::encodeName(b).toStdString(), OneBrick(1, 0x00FF00)));
        QVERIFY(w->OpenStage(a));
        click(65, 5);
        const BrickTable editedA = w->brickTable();
        {
            MessageCatcher catcher;
            answer(Result::Confirmed, b);
            w->open_Click();
            QVERIFY(catcher.texts.isEmpty());
        }
        QCOMPARE(w->brickTable(), OneBrick(1, 0x00FF00));
        QTRY_COMPARE(Copies().size(), qsizetype(1));
        const QString copy = Copies()[0];
        QTRY_COMPARE(CopyAt(copy).table, editedA);
        QCOMPARE(CopyAt(copy).path, a);

        w->undo_Click();
        QCOMPARE(w->CurrentPath(), a);
        click(95, 5);
        const BrickTable editedAgain = w->brickTable();
        QTRY_COMPARE_WITH_TIMEOUT(CopyAt(copy).table, editedAgain, 3000);
        QCOMPARE(Copies(), QStringList{copy});
        QVERIFY(w->OpenStage(b)); // the edit dropped the Open's redo

        {
            MessageCatcher catcher(QStringLiteral("ファイルを開く(&O)"));
            QVERIFY(w->OpenStage(a));
            QCOMPARE(catcher.texts.size(), 1);
            QVERIFY2(
                catcher.texts[0].startsWith(
                    QStringLiteral("「%1」には保存されていない変更があります（").arg(Shown(a))),
                qPrintable(catcher.texts[0]));
            QVERIFY(catcher.texts[0].endsWith(QStringLiteral(" の時点）。復元しますか？")));
        }
        QCOMPARE(w->brickTable(), OneBrick(0, 0x0000FF));
        QCOMPARE(Copies(), QStringList{copy});

        restart();
        {
            MessageCatcher catcher(QStringLiteral("復元(&R)"));
            QVERIFY(w->OpenStage(a));
            QCOMPARE(catcher.texts.size(), 1);
        }
        QCOMPARE(w->brickTable(), editedAgain);
        QCOMPARE(w->CurrentPath(), a);
        QVERIFY(DocumentOf(w)->IsModified());
        {
            MessageCatcher catcher;
            drop(b);
            QVERIFY(catcher.texts.isEmpty());
        }
        QCOMPARE(w->CurrentPath(), b);
        QTRY_COMPARE(CopyAt(copy).table, editedAgain);

        restart();
        MessageCatcher catcher(QStringLiteral("復元(&R)"));
        QVERIFY(w->OfferRecovery());
        QCOMPARE(catcher.texts.size(), 1);
        QCOMPARE(w->brickTable(), editedAgain);
    }

    // A copy that cannot be written is said once, with the reason, and again
    // only after a later copy was written; a close then asks, since nothing
    // would keep the edits. キャンセル keeps the editor open; 保存 of a
    // stage without a file asks for a name, and cancelling that keeps it
    // open too; 保存しないで閉じる closes.
    void aCopyThatCannotBeWrittenIsSaid_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("full (file size limit)") << QStringLiteral("limit");
        QTest::newRow("full (small file system)") << QStringLiteral("full");
        QTest::newRow("read-only file system") << QStringLiteral("read-only");
    }
    void aCopyThatCannotBeWrittenIsSaid() {
        QFETCH(QString, fault);
        std::optional<FileSizeLimit> limit;
        if (fault == QLatin1String("limit")) {
            limit.emplace(1024); // a stage's copy is some kilobytes
        } else {
            if (!mounts->Available())
                QSKIP(noMounts().constData());
            QVERIFY(QDir().mkpath(StateFolder()));
            QVERIFY(mounts->MountTmpfs(StateFolder(), 64));
            if (fault == QLatin1String("read-only")) {
                QVERIFY(mounts->RemountReadOnly(StateFolder()));
            } else {
                struct statvfs fs {};
                QCOMPARE(::statvfs(Native(StateFolder()).constData(), &fs), 0);
                const auto free = static_cast<qsizetype>(fs.f_bavail * fs.f_bsize);
                QVERIFY(WriteBytes(state(QStringLiteral("filler")), QByteArray(free - 1024, 'x')));
            }
        }
        const QString start = QStringLiteral("復元用のコピーを書き込めません（");
        const QString end = QStringLiteral("）。保存するまで、変更は失われるおそれがあります。");
        MessageCatcher catcher;
        click(5, 5);
        QTRY_COMPARE_WITH_TIMEOUT(catcher.texts.size(), qsizetype(1), 3000);
        QVERIFY2(catcher.texts[0].startsWith(start) && catcher.texts[0].endsWith(end),
                 qPrintable(catcher.texts[0]));
        QVERIFY(catcher.formats[0] == Qt::PlainText);
        click(35, 5);
        QTest::qWait(2500); // another copy is due, and fails too: said once only
        QCOMPARE(catcher.texts.size(), qsizetype(1));
        QVERIFY(Copies().isEmpty());

        if (limit) {
            limit.reset();
            click(65, 5);
            QTRY_COMPARE_WITH_TIMEOUT(Copies().size(), qsizetype(1), 3000);
            limit.emplace(1024);
            click(95, 5);
            QTRY_COMPARE_WITH_TIMEOUT(catcher.texts.size(), qsizetype(2), 3000);
            QVERIFY(catcher.texts[1].startsWith(start));
            limit.reset();
            return; // with a copy written at the close, it asks nothing
        }

        catcher.texts.clear();
        const QString question = QStringLiteral("「無題」の変更は保存されておらず、"
                                                "復元用のコピーもありません。保存しますか？");
        catcher.press = QStringLiteral("キャンセル");
        QVERIFY(!w->close());
        QCOMPARE(catcher.texts, QStringList{question});
        QVERIFY(w->isVisible());

        catcher.press = QStringLiteral("保存(&S)");
        answer(Result::Cancelled);
        QVERIFY(!w->close());
        QCOMPARE(ScriptedDialog::shown.back().kind, QStringLiteral("save"));
        QVERIFY(w->isVisible());

        catcher.texts.clear();
        catcher.press = QStringLiteral("保存しないで閉じる(&D)");
        QVERIFY(w->close());
        QCOMPARE(catcher.texts, QStringList{question});
    }

    // 保存 in the close's question saves and closes; 終了 asks as the
    // frame's close box does.
    void theClosesSaveSavesAndCloses() {
        if (!mounts->Available())
            QSKIP(noMounts().constData());
        QVERIFY(QDir().mkpath(StateFolder()));
        QVERIFY(mounts->MountTmpfs(StateFolder(), 64));
        QVERIFY(mounts->RemountReadOnly(StateFolder()));
        const QString file = path(QStringLiteral("kept.DAT"));
        MessageCatcher catcher(QStringLiteral("キャンセル"));
        click(5, 5);
        w->end_Click();
        QVERIFY(w->isVisible());
        QVERIFY(catcher.texts.last().endsWith(QStringLiteral("保存しますか？")));
        catcher.press = QStringLiteral("保存(&S)");
        answer(Result::Confirmed, file);
        QVERIFY(w->close());
        QCOMPARE(ReadAll(file), StageBytes(w->brickTable()));
    }

    // A restored copy whose file was saved again since says so in the offer
    // and asks before its first Save over that file, which then counts as
    // the stage's file. A file that read only in part is not asked about as
    // well: the part the read left out went with the version replaced.
    void aCopyOfAFileSavedSinceSaysSo_data() {
        QTest::addColumn<bool>("inPart");
        QTest::newRow("read whole") << false;
        QTest::newRow("read in part") << true;
    }
    void aCopyOfAFileSavedSinceSaysSo() {
        QFETCH(bool, inPart);
        const QString file = path(QStringLiteral("p.DAT"));
        const BrickTable newer = OneBrick(2, 0x00FF00);
        QVERIFY(WriteBytes(file, StageBytes(OneBrick(0, 0x0000FF)) +
                                     (inPart ? QByteArray("oops\r\n") : QByteArray())));
        {
            MessageCatcher catcher; // what the read left out is told
            QVERIFY(w->OpenStage(file));
            QCOMPARE(catcher.texts.size(), inPart ? 1 : 0);
        }
        click(65, 5);
        const BrickTable edited = w->brickTable();
        restart();
        // Saved again by someone else meanwhile (a new inode, as a Save makes).
        QVERIFY(WriteStageFile(Native(file).toStdString(), newer));
        {
            MessageCatcher catcher(QStringLiteral("復元(&R)"));
            QVERIFY(w->OfferRecovery());
            QCOMPARE(catcher.texts.size(), 1);
            QVERIFY2(catcher.texts[0].contains(
                         QStringLiteral("の時点）。そのあと、ファイルは別に保存されています（")),
                     qPrintable(catcher.texts[0]));
            QVERIFY(catcher.texts[0].endsWith(QStringLiteral(" の時点）。復元しますか？")));
        }
        QCOMPARE(w->brickTable(), edited);
        const QString question = QStringLiteral("「%1」は復元したコピーより新しくなっています。"
                                                "上書きすると、その変更は失われます。")
                                     .arg(Shown(file));
        {
            MessageCatcher catcher(QStringLiteral("キャンセル"));
            w->Superscription_Click();
            QCOMPARE(catcher.texts, QStringList{question});
            QCOMPARE(ReadAll(file), StageBytes(newer));
        }
        {
            MessageCatcher catcher(QStringLiteral("上書き保存(&S)"));
            w->Superscription_Click();
            QCOMPARE(catcher.texts, QStringList{question});
            QCOMPARE(ReadAll(file), StageBytes(edited));
            click(95, 5);
            w->Superscription_Click();
            QCOMPARE(catcher.texts.size(), qsizetype(1));
            QCOMPARE(ReadAll(file), StageBytes(w->brickTable()));
        }
    }

    // What editors that ended left in the state folder: a copy whose
    // description belongs to another stage, a copy that names a path with a
    // NUL, an empty stage file of the older two-file form (a crash during
    // its first write), a lock without a copy and the writers' temporary
    // files go; an older stage file without its description is offered as
    // a stage without a file, a good copy as it is. A running editor's
    // temporary file stays.
    void halfWrittenCopiesAreOfferedIfReadableOrRemoved() {
        QVERIFY(MakePrivateFolder(StateFolder()));
        const auto id = [](char c) {
            QString n = QStringLiteral("00000000-0000-4000-8000-000000000000");
            n[0] = QLatin1Char(c);
            return n;
        };
        // A lock of an editor that has ended: a real lock file, with the
        // process id of a child that has exited.
        QByteArray staleLock;
        {
            QLockFile probe(state(QStringLiteral("probe.lock")));
            QVERIFY(probe.tryLock(0));
            staleLock = ReadAll(state(QStringLiteral("probe.lock")));
        }
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        QVERIFY(child > 0 && ::waitpid(child, nullptr, 0) == child);
        staleLock.replace(0, staleLock.indexOf('\n'), QByteArray::number(child));
        const auto ended = [&](const QString& name) {
            QVERIFY(WriteBytes(state(name + QStringLiteral(".lock")), staleLock));
        };

        QByteArray mismatched = GoodCopy(path(QStringLiteral("x.DAT")));
        mismatched.replace(mismatched.size() - 3, 1, "1"); // the stage is not the one described
        QVERIFY(WriteBytes(state(id('1') + QStringLiteral(".recovery")), mismatched));
        ended(id('1'));
        QByteArray withNul = GoodCopy(path(QStringLiteral("x.DAT")));
        withNul.replace("x.DAT", "x%00y.DAT");
        QVERIFY(WriteBytes(state(id('8') + QStringLiteral(".recovery")), withNul));
        QVERIFY(WriteBytes(state(id('2') + QStringLiteral(".DAT")), QByteArray()));
        ended(id('2'));
        QVERIFY(
            WriteBytes(state(id('3') + QStringLiteral(".DAT")), StageBytes(OneBrick(9, 0x00FF00))));
        ended(id('4'));
        QVERIFY(WriteBytes(state(QLatin1Char('.') + id('5') + QStringLiteral(".DAT.AbC123")), "x"));
        QVERIFY(WriteBytes(state(id('5') + QStringLiteral(".recovery.XyZ789")), "x"));
        ended(id('5'));
        QLockFile running(state(id('6') + QStringLiteral(".lock")));
        running.setStaleLockTime(0);
        QVERIFY(running.tryLock(0));
        QVERIFY(WriteBytes(state(QLatin1Char('.') + id('6') + QStringLiteral(".DAT.q1w2e3")), "x"));
        QVERIFY(WriteBytes(state(QLatin1String(Id7) + QStringLiteral(".recovery")),
                           GoodCopy(path(QStringLiteral("good.DAT")))));

        {
            MessageCatcher catcher(QStringLiteral("破棄(&D)"));
            QVERIFY(!w->OfferRecovery());
            QCOMPARE(catcher.texts.size(), 2);
            QVERIFY(catcher.texts[0].startsWith(
                QStringLiteral("前回保存されなかった変更があります（無題、")));
            QVERIFY(catcher.texts[1].startsWith(
                QStringLiteral("前回保存されなかった変更があります（good.DAT、")));
        }
        w.reset(); // its writer has done the discards
        QCOMPARE(Entries(StateFolder()),
                 (QStringList{QLatin1Char('.') + id('6') + QStringLiteral(".DAT.q1w2e3"),
                              id('6') + QStringLiteral(".lock")}));
    }

    // Copies are read only from a folder that is the user's own and that no
    // one else may write in: else that is said once, and nothing is offered,
    // at the start or at an Open.
    void copiesAreReadOnlyFromTheUsersOwnFolder_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("writable by others") << QStringLiteral("0777");
        QTest::newRow("writable by its group") << QStringLiteral("0770");
        QTest::newRow("owned by someone else") << QStringLiteral("foreign");
    }
    void copiesAreReadOnlyFromTheUsersOwnFolder() {
        QFETCH(QString, fault);
        const QString file = path(QStringLiteral("good.DAT"));
        QVERIFY(WriteStageFile(Native(file).toStdString(), BrickTable{}));
        QVERIFY(MakePrivateFolder(StateFolder()));
        QVERIFY(
            WriteBytes(state(QLatin1String(Id7) + QStringLiteral(".recovery")), GoodCopy(file)));
        if (fault == QLatin1String("foreign")) {
            if (::chown(Native(StateFolder()).constData(), 65534, 65534) != 0)
                QSKIP("cannot give the folder to another user here (needs root)");
        } else {
            QVERIFY(::chmod(Native(StateFolder()).constData(), fault.toUInt(nullptr, 8)) == 0);
        }
        MessageCatcher catcher;
        QVERIFY(!w->OfferRecovery());
        QTRY_COMPARE(catcher.texts.size(), qsizetype(1));
        QVERIFY2(catcher.texts[0].startsWith(QStringLiteral(
                     "復元用のコピーのフォルダーが安全ではないため、コピーを読み込みません（「")),
                 qPrintable(catcher.texts[0]));
        QVERIFY(w->OpenStage(file));
        QTest::qWait(50);
        QCOMPARE(catcher.texts.size(), qsizetype(1));
        QCOMPARE(w->brickTable(), BrickTable{});
        QVERIFY(QFile::exists(state(QLatin1String(Id7) + QStringLiteral(".recovery"))));
        ::chown(Native(StateFolder()).constData(), ::geteuid(), ::getegid());
    }

    // A state folder that is a link to a folder of the user's own is used,
    // and the mode of the folder it reaches is never changed.
    void aLinkedStateFolderKeepsItsMode() {
        const QString elsewhere = path(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(::chmod(Native(elsewhere).constData(), 0750) == 0);
        QVERIFY(QDir().mkpath(path(QStringLiteral("state"))));
        QVERIFY(QFile::link(elsewhere, StateFolder()));
        click(5, 5);
        QTRY_COMPARE_WITH_TIMEOUT(Copies().size(), qsizetype(1), 2000);
        QCOMPARE(QDir(elsewhere).entryList({QStringLiteral("*.recovery")}).size(), qsizetype(1));
        QCOMPARE(ModeOf(elsewhere), 0750u);
        restart();
        MessageCatcher catcher(QStringLiteral("復元(&R)"));
        QVERIFY(w->OfferRecovery());
        QCOMPARE(catcher.texts.size(), 1);
    }

    // Copies that someone else wrote or that broke are skipped, whatever
    // they hold, and removed.
    void brokenCopiesAreSkipped_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<QByteArray>("stage");
        const QByteArray good = StageBytes(BrickTable{}); // an empty stage reads clean
        const QByteArray saved = "\nsaved=1700000000000\nlost-line=0\n";
        QByteArray noise(4096, '\0');
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = static_cast<char>((i * 7919) % 251);
        const QString info = QStringLiteral(".info"), copy = QStringLiteral(".recovery");
        QTest::newRow("empty info") << info << QByteArray() << good;
        QTest::newRow("noise") << info << noise << good;
        QTest::newRow("another magic") << info << ("dovrane-recovery 3\npath=" + saved) << good;
        QTest::newRow("a relative path")
            << info << ("dovrane-recovery 1\npath=a.DAT" + saved) << good;
        QTest::newRow("no time") << info << QByteArray("dovrane-recovery 1\npath=\nlost-line=0\n")
                                 << good;
        QTest::newRow("a time that is no number")
            << info << QByteArray("dovrane-recovery 1\npath=\nsaved=soon\nlost-line=0\n") << good;
        QTest::newRow("a negative line")
            << info << QByteArray("dovrane-recovery 1\npath=\nsaved=1\nlost-line=-3\n") << good;
        QTest::newRow("over 64 KB")
            << info << ("dovrane-recovery 1\npath=" + saved + QByteArray(70000, 'x')) << good;
        QTest::newRow("no stage file")
            << info << ("dovrane-recovery 1\npath=" + saved) << QByteArray();
        QTest::newRow("a path with a NUL")
            << info << ("dovrane-recovery 1\npath=%2Fa%00b.DAT" + saved) << good;
        QTest::newRow("a copy of noise") << copy << noise << QByteArray();
        QTest::newRow("a copy without its stage")
            << copy << GoodCopy(QString()).left(GoodCopy(QString()).indexOf("\n\n") + 2)
            << QByteArray();
        QTest::newRow("a copy cut short")
            << copy << GoodCopy(QString()).chopped(100) << QByteArray();
        QTest::newRow("a copy of 2 MB")
            << copy << GoodCopy(QString()) + QByteArray(2 << 20, '0') << QByteArray();
    }
    void brokenCopiesAreSkipped() {
        QFETCH(QString, suffix);
        QFETCH(QByteArray, info);
        QFETCH(QByteArray, stage);
        QVERIFY(MakePrivateFolder(StateFolder()));
        const QString id = QStringLiteral("0123abcd-0000-0000-0000-000000000000");
        QVERIFY(WriteBytes(state(id + suffix), info));
        if (!stage.isNull())
            QVERIFY(WriteBytes(state(id + QStringLiteral(".DAT")), stage));
        MessageCatcher catcher;
        QVERIFY(!w->OfferRecovery());
        QVERIFY(catcher.texts.isEmpty());
        QCOMPARE(w->brickTable(), BrickTable{});
        QCOMPARE(Entries(StateFolder()), QStringList());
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
