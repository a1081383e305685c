// Save and Save As against real files that cannot be written, and against
// names and links that can: whatever happens, the file that was there keeps
// every byte unless the save succeeded, no temporary file stays behind, the
// user is told of a failure, and the stage in memory survives to be saved
// elsewhere.
#include "Dovrane.h"
#include "EditorFixture.h"
#include "FaultStaging.h"
#include "Fonts.h"
#include "Module1.h"
#include "StageFile.h"
#include "UiTest.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>
#include <optional>
#include <tuple>

#include <sys/statvfs.h>

using namespace dovrane;
using namespace dovrane::test;
using Result = CommonDialog::Result;

namespace {

enum class Fault {
    DiskFullByLimit,    // the process may not write past 4 KiB
    DiskFull,           // a 64 KiB file system with 4 KiB left
    ReadOnlyFolder,     // folder 0555, file 0644 in it
    ReadOnlyFileSystem, // a file system mounted read-only
    RemovedFolder,      // the folder of the current file was removed after a save
    LinkToReadOnlyFile, // a symbolic link to a file 0444
    LinkLoop,           // a symbolic link to itself
};

enum class Target {
    SpacesAndJapanese, // "新しい フォルダ/ステージ 1 の 壁.DAT"
    LongJapaneseName,  // 253 bytes, too long for a temporary name with a suffix
    LinkInFolder,      // link.DAT -> stage.DAT
    LinkToOtherFolder, // link.DAT -> /abs/other/stage.DAT
    DanglingLink,      // link.DAT -> new.DAT, which does not exist yet
};

// Turns the formatted stage text into bytes so it can be compared directly with what is read back
// from a file; the explicit length keeps every byte, embedded zeros included.
QByteArray Text(const BrickTable& table) {
    const std::string text = FormatStage(table);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The stage that is on disk before a save: every slot a brick of hardness 7.
QByteArray OldStage() {
    BrickTable t{};
    // Lays the bricks out in rows of twelve, 30 wide and 10 high: for k = 13, x = 13 % 12 * 30 =
    // 30 and y = 13 / 12 * 10 = 10.
    for (int k = 0; k < GridCellCount; ++k)
        t[static_cast<std::size_t>(k)] = Brick{static_cast<std::int16_t>(k % 12 * 30),
                                               static_cast<std::int16_t>(k / 12 * 10),
                                               30,
                                               10,
                                               0x00336699,
                                               7};
    return Text(t);
}

} // namespace

// Both enums are used as QTest data columns and read with QFETCH, which needs them declared as
// metatypes.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Target)

class TestSaveFaults : public QObject, protected EditorFixture {
    Q_OBJECT

    std::unique_ptr<PrivateMounts> mounts;

    // Makes an edit with two brush settings; the tests capture the resulting table afterwards, so
    // they never depend on exactly which bricks these presses produce.
    void placeBricks() {
        Module1::SetBrush({0x000000FF, 30});
        Press(CanvasOf(w), Qt::LeftButton, 5, 5);
        Press(CanvasOf(w), Qt::LeftButton, 359, 399);
        Module1::SetBrush({0x000000FF, 1});
        Press(CanvasOf(w), Qt::LeftButton, 95, 37);
    }
    // Save (with CurrentPath already set) or Save As to name.
    void saveTo(const QString& name, bool saveAs) {
        // Save As takes its name from the queued dialog answer, while plain Save uses the path set
        // beforehand and shows no dialog.
        if (saveAs) {
            answer(Result::Confirmed, name);
            w->save_Click();
        } else {
            SetPath(w, name);
            w->Superscription_Click();
        }
    }
    // The returned array lives until the end of the full expression, so its constData stays valid
    // for the QSKIP message.
    QByteArray noMounts() const {
        return "cannot mount a small file system here (needs CAP_SYS_ADMIN): " +
               mounts->Reason().toLocal8Bit();
    }

  private slots:
    void initTestCase() {
        RegisterFontSubstitutions();
        // Created once for all rows; each row's mounts are undone in cleanup.
        mounts = std::make_unique<PrivateMounts>();
    }

    // Each data row gets a fresh editor, so CurrentPath and the brick table never carry over from
    // an earlier row.
    void init() { QVERIFY(OpenEditor()); }

    void cleanup() {
        // Unmounting comes first so the temporary folder can be removed; the chmod restores write
        // permission on "ro", and its error is ignored in rows that never created that folder.
        mounts->UnmountAll();
        ::chmod(Native(path(QStringLiteral("ro"))).constData(), 0755);
        CloseEditor();
    }

    void failedSaveLosesNothing_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("saveAs");
        QTest::addColumn<int>("error"); // the reason the user is shown
        // Each fault is paired with the errno whose strerror text the failure message must end
        // with.
        const std::tuple<const char*, Fault, int> faults[] = {
            {"disk full (file size limit)", Fault::DiskFullByLimit, EFBIG},
            {"disk full (small file system)", Fault::DiskFull, ENOSPC},
            {"read-only folder", Fault::ReadOnlyFolder, EACCES},
            {"read-only file system", Fault::ReadOnlyFileSystem, EROFS},
            {"folder removed", Fault::RemovedFolder, ENOENT},
            {"link to a read-only file", Fault::LinkToReadOnlyFile, EACCES},
            {"link loop", Fault::LinkLoop, ELOOP},
        };
        // Every fault is tried both with Save and with Save As, giving 7 × 2 = 14 rows.
        for (const auto& [name, fault, error] : faults)
            for (bool saveAs : {false, true})
                QTest::addRow("%s, %s", name, saveAs ? "save as" : "save")
                    << fault << saveAs << error;
    }
    void failedSaveLosesNothing() {
        QFETCH(Fault, fault);
        QFETCH(bool, saveAs);
        QFETCH(int, error);
        const QByteArray old = OldStage();
        // kept stays empty where no file exists before the save (removed folder, link loop), and
        // the byte check is then skipped.
        QString name, kept; // the name saved to; a file whose bytes must stay
        QStringList folders{dir->path()};
        std::optional<OwnerPermissions> owner;
        std::optional<FileSizeLimit> limit;

        switch (fault) {
        case Fault::DiskFullByLimit:
            name = kept = path(QStringLiteral("stage.DAT"));
            QVERIFY(WriteBytes(kept, old));
            break;
        case Fault::DiskFull: {
            if (!mounts->Available())
                QSKIP(noMounts().constData());
            const QString small = path(QStringLiteral("small"));
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("small")));
            QVERIFY(mounts->MountTmpfs(small, 64));
            name = kept = small + QStringLiteral("/stage.DAT");
            QVERIFY(WriteBytes(kept, old));
            // The filler is sized from the space statvfs reports, so exactly 4096 bytes stay free
            // whatever the file system's overhead; the second statvfs confirms it.
            struct statvfs fs {};
            QCOMPARE(::statvfs(Native(small).constData(), &fs), 0);
            const auto free = static_cast<qsizetype>(fs.f_bavail * fs.f_bsize);
            QVERIFY(WriteBytes(small + QStringLiteral("/filler"), QByteArray(free - 4096, 'x')));
            QCOMPARE(::statvfs(Native(small).constData(), &fs), 0);
            // The literal is unsigned long to match the type of f_bavail * f_bsize in QCOMPARE.
            QCOMPARE(fs.f_bavail * fs.f_bsize, 4096ul); // room for part of a stage only
            folders << small;
            break;
        }
        case Fault::ReadOnlyFolder: {
            const QString ro = path(QStringLiteral("ro"));
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("ro")));
            name = kept = ro + QStringLiteral("/stage.DAT");
            QVERIFY(WriteBytes(kept, old));
            QCOMPARE(::chmod(Native(ro).constData(), 0555), 0);
            folders << ro;
            // Turned on only to probe whether a folder without write permission actually stops
            // this process, and turned off again so the rest of the setup is not refused.
            owner.emplace();
            if (!OwnerPermissions::Works(dir->path())) {
                owner.reset();
                QSKIP("running as root, and permission checks cannot be turned on for this "
                      "thread: a folder without write permission does not stop root");
            }
            owner.reset();
            break;
        }
        case Fault::ReadOnlyFileSystem: {
            if (!mounts->Available())
                QSKIP(noMounts().constData());
            const QString ro = path(QStringLiteral("rofs"));
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("rofs")));
            QVERIFY(mounts->MountTmpfs(ro, 64));
            name = kept = ro + QStringLiteral("/stage.DAT");
            QVERIFY(WriteBytes(kept, old));
            QVERIFY(mounts->RemountReadOnly(ro));
            folders << ro;
            break;
        }
        // A first Save As into "sub" makes that path current; removing the folder afterwards
        // leaves the editor holding a name whose folder is gone.
        case Fault::RemovedFolder: {
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("sub")));
            name = path(QStringLiteral("sub/stage.DAT"));
            answer(Result::Confirmed, name);
            w->save_Click();
            QVERIFY(QFile::exists(name));
            QVERIFY(QDir(path(QStringLiteral("sub"))).removeRecursively());
            break;
        }
        // The link is given a relative target so that it resolves inside the same temporary
        // folder.
        case Fault::LinkToReadOnlyFile:
            kept = path(QStringLiteral("ro.DAT"));
            name = path(QStringLiteral("link.DAT"));
            QVERIFY(WriteBytes(kept, old));
            QCOMPARE(::chmod(Native(kept).constData(), 0444), 0);
            QVERIFY(QFile::link(QStringLiteral("ro.DAT"), name));
            break;
        case Fault::LinkLoop:
            name = path(QStringLiteral("loop.DAT"));
            // A raw symlink pointing at its own name, so opening it through the link fails with
            // ELOOP.
            QCOMPARE(::symlink("loop.DAT", Native(name).constData()), 0);
            break;
        }

        placeBricks();
        const BrickTable table = w->brickTable();
        // Folder listings taken before the save; equal listings afterwards show that no temporary
        // file was left behind.
        QList<QStringList> before;
        for (const QString& f : folders)
            before << Entries(f);

        MessageCatcher catcher;
        // Permission checks and the size limit are held only for the duration of the save, so the
        // test's own reads and the later rescue save are not affected.
        if (fault == Fault::ReadOnlyFolder)
            owner.emplace();
        if (fault == Fault::DiskFullByLimit)
            limit.emplace(4096);
        // For Save As this is the name the stage had before, which must survive a failed write; in
        // the removed-folder row it is the path inside "sub".
        const QString nameBefore = w->CurrentPath();
        saveTo(name, saveAs);
        limit.reset();
        owner.reset();

        // Under the size limit the recovery copy of the edits (some
        // kilobytes) cannot be written either, which is said too, once.
        const auto saveTexts = [&catcher] {
            QStringList texts = catcher.texts;
            texts.removeIf(
                [](const QString& t) { return t.startsWith(QStringLiteral("復元用のコピーを")); });
            return texts;
        };
        QCOMPARE(saveTexts().size(), 1);
        QVERIFY(saveTexts()[0].contains(QStringLiteral("保存できませんでした")));
        QVERIFY(saveTexts()[0].contains(QDir::toNativeSeparators(name)));
        // strerror is converted with the local encoding, matching how the message is compared; the
        // whole text is printed if the check fails.
        QVERIFY2(saveTexts()[0].endsWith(QString::fromLocal8Bit(std::strerror(error))),
                 qPrintable(saveTexts()[0]));
        QCOMPARE(w->brickTable(), table);
        // Save As keeps the name the stage had until a write succeeds.
        QCOMPARE(w->CurrentPath(), saveAs ? nameBefore : name);
        if (!kept.isEmpty())
            QVERIFY(Contents(kept) == old);
        for (qsizetype i = 0; i < folders.size(); ++i)
            QCOMPARE(Entries(folders[i]), before[i]);
        // The link must still be a link, not replaced by a regular file carrying the new stage.
        if (fault == Fault::LinkToReadOnlyFile || fault == Fault::LinkLoop)
            QVERIFY(QFileInfo(name).isSymLink());

        // The stage is still there to be saved under another name.
        const QString rescue = path(QStringLiteral("rescue.DAT"));
        answer(Result::Confirmed, rescue);
        w->save_Click();
        // Still one message after filtering: the rescue save succeeded without saying anything
        // more.
        QCOMPARE(saveTexts().size(), 1);
        QVERIFY(Contents(rescue) == Text(table));
    }

    void saveReplacesTheTarget_data() {
        QTest::addColumn<Target>("target");
        QTest::addColumn<bool>("saveAs");
        const std::pair<const char*, Target> targets[] = {
            {"spaces and Japanese", Target::SpacesAndJapanese},
            {"long Japanese name", Target::LongJapaneseName},
            {"link in the folder", Target::LinkInFolder},
            {"link to another folder", Target::LinkToOtherFolder},
            {"link to a file not there yet", Target::DanglingLink},
        };
        // Five targets with both save modes give ten rows.
        for (const auto& [name, target] : targets)
            for (bool saveAs : {false, true})
                QTest::addRow("%s, %s", name, saveAs ? "save as" : "save") << target << saveAs;
    }
    void saveReplacesTheTarget() {
        QFETCH(Target, target);
        QFETCH(bool, saveAs);
        // name and file differ only for the link targets, where the bytes must land in the file
        // the link points to.
        QString name, file; // the name saved to and the file that takes the stage
        QStringList folders{dir->path()};
        switch (target) {
        case Target::SpacesAndJapanese:
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("新しい フォルダ")));
            name = file = path(QStringLiteral("新しい フォルダ/ステージ 1 の 壁.DAT"));
            folders << path(QStringLiteral("新しい フォルダ"));
            break;
        case Target::LongJapaneseName:
            // Eighty-three characters of three bytes each in UTF-8 plus ".DAT" give 83 × 3 + 4 =
            // 253 bytes, which the next line checks.
            name = file = path(QString(83, QChar(0x58C1)) + QStringLiteral(".DAT"));
            QCOMPARE(Native(QFileInfo(name).fileName()).size(), 253);
            break;
        case Target::LinkInFolder:
            file = path(QStringLiteral("stage.DAT"));
            name = path(QStringLiteral("link.DAT"));
            QVERIFY(QFile::link(QStringLiteral("stage.DAT"), name));
            break;
        case Target::LinkToOtherFolder:
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("other")));
            file = path(QStringLiteral("other/stage.DAT"));
            name = path(QStringLiteral("link.DAT"));
            QVERIFY(QFile::link(file, name));
            folders << path(QStringLiteral("other"));
            break;
        case Target::DanglingLink:
            file = path(QStringLiteral("new.DAT"));
            name = path(QStringLiteral("link.DAT"));
            QVERIFY(QFile::link(QStringLiteral("new.DAT"), name));
            break;
        }
        // Only the dangling link has no file before the save; every other target is first filled
        // with the old stage.
        const bool created = target == Target::DanglingLink; // the save creates file
        if (!created)
            QVERIFY(WriteBytes(file, OldStage()));
        // Empty for targets that are not links, so the later comparison then checks that name is
        // still not a link.
        const QString linkTarget = QFileInfo(name).symLinkTarget();

        placeBricks();
        const BrickTable table = w->brickTable();
        QList<QStringList> before;
        for (const QString& f : folders)
            before << Entries(f);
        if (created)
            before[0] = QStringList{QStringLiteral("link.DAT"), QStringLiteral("new.DAT")};

        MessageCatcher catcher;
        saveTo(name, saveAs);
        QVERIFY2(catcher.texts.isEmpty(), qPrintable(catcher.texts.join(QLatin1Char('\n'))));
        // The editor keeps the link's name as its path rather than the file the link resolves to.
        QCOMPARE(w->CurrentPath(), name);
        QVERIFY(Contents(file) == Text(table));
        // A save that renamed a new file over the link would lose the link and fail this check.
        QCOMPARE(QFileInfo(name).symLinkTarget(), linkTarget); // still the same link
        for (qsizetype i = 0; i < folders.size(); ++i)
            QCOMPARE(Entries(folders[i]), before[i]);

        // The stage is cleared and read back through the same name, so the file on disk, not the
        // editor's memory, must supply the table that is compared.
        w->Alldelate_Click();
        answer(Result::Confirmed, name);
        w->open_Click();
        QCOMPARE(w->brickTable(), table);
    }
};

QTEST_MAIN(TestSaveFaults)
#include "test_savefaults.moc"
