// ファイル → 最近使ったファイル: the stages opened or saved last, newest first,
// ten at most, numbered with access keys; one chosen opens as Open opens a
// name, one gone is taken out with a message, the list can be cleared, and a
// list in the settings that is not one is ignored.
#include "Dovrane.h"
#include "EditorFixture.h"
#include "Fonts.h"
#include "MenuItem.h"
#include "RecentStages.h"
#include "SettingsFolder.h"
#include "UiTest.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QtTest>

using namespace dovrane;
using namespace dovrane::test;
using Result = CommonDialog::Result;

class TestRecent : public QObject, protected EditorFixture {
    Q_OBJECT

    SettingsFolder settings_;

    QMenu* fileMenu() const { return w->menuBar()->actions()[0]->menu(); }
    QAction* submenu() const { return Child<QAction>(w, "recent"); }
    // The submenu's items as the File menu shows them when it opens.
    QStringList captions() const {
        emit fileMenu()->aboutToShow();
        QStringList texts;
        for (QAction* a : submenu()->menu()->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }
    // The submenu's item numbered `number`, or 0 for 履歴を消去.
    QAction* item(int number) const {
        emit fileMenu()->aboutToShow();
        const QList<QAction*> items = submenu()->menu()->actions();
        QAction* a = number == 0 ? items.last() : items.value(number - 1);
        if (!a || a->isSeparator())
            qFatal("no item %d", number);
        return a;
    }
    // Saves the stage as name in the test's folder, through Save As.
    QString saveAs(const QString& name) {
        answer(Result::Confirmed, path(name));
        w->save_Click();
        return path(name);
    }

  private slots:
    void initTestCase() {
        RegisterFontSubstitutions();
        QCoreApplication::setOrganizationName(QStringLiteral("Dovrane"));
        QCoreApplication::setApplicationName(QStringLiteral("Dovrane"));
    }
    void init() {
        QVERIFY(settings_.Fresh());
        QVERIFY(OpenEditor());
    }
    void cleanup() { CloseEditor(); }

    // Between Save As and Exit, greyed out while empty, with 履歴を消去 at its end.
    void theSubmenuStandsInTheFileMenu() {
        QStringList texts;
        for (QAction* a : fileMenu()->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(texts,
                 (QStringList{QStringLiteral("開く(&O)..."), QStringLiteral("上書き保存(&S)"),
                              QStringLiteral("名前を付けて保存(&N)..."), QStringLiteral("-"),
                              QStringLiteral("最近使ったファイル(&R)"), QStringLiteral("-"),
                              QStringLiteral("終了(&X)")}));
        QVERIFY(!submenu()->isEnabled());
        QCOMPARE(captions(), (QStringList{QStringLiteral("-"), QStringLiteral("履歴を消去(&C)")}));
        saveAs(QStringLiteral("a.DAT"));
        QVERIFY(submenu()->isEnabled());
    }

    // Saved and opened stages come first; one seen again moves up and is
    // there once; the eleventh drops the oldest. The folder is the tooltip,
    // and an & of a name shows as it is.
    void theNewestTenComeFirst() {
        QStringList saved;
        for (int i = 1; i <= 11; ++i)
            saved.prepend(saveAs(QStringLiteral("s%1.DAT").arg(i)));
        QCOMPARE(RecentStages::Files(), saved.mid(0, 10));
        QStringList expected;
        for (int n = 1; n <= 9; ++n)
            expected << QStringLiteral("&%1 s%2.DAT").arg(n).arg(12 - n);
        expected << QStringLiteral("1&0 s2.DAT") << QStringLiteral("-")
                 << QStringLiteral("履歴を消去(&C)");
        QCOMPARE(captions(), expected);
        QCOMPARE(item(1)->toolTip(), QDir::toNativeSeparators(dir->path()));

        QVERIFY(w->OpenStage(path(QStringLiteral("s5.DAT"))));
        QCOMPARE(RecentStages::Files().first(), path(QStringLiteral("s5.DAT")));
        QCOMPARE(RecentStages::Files().count(path(QStringLiteral("s5.DAT"))), 1);
        QCOMPARE(RecentStages::Files().size(), 10);

        saveAs(QStringLiteral("R&D.DAT"));
        QCOMPARE(item(1)->text(), QStringLiteral("&1 R&&D.DAT"));
        QCOMPARE(item(1)->objectName(), QStringLiteral("recent1"));
        QCOMPARE(submenu()->menu()->actions().size(), 12);
    }

    // Chosen, a stage opens as Open opens it, and moves to the top.
    void aChosenStageOpens() {
        BrickTable table{};
        table[7] = PlacedBrick(7, Brush{0x000000FF, 3});
        DocumentOf(w)->Replace(table, QString());
        const QString first = saveAs(QStringLiteral("first.DAT"));
        DocumentOf(w)->ClearAll();
        saveAs(QStringLiteral("second.DAT"));
        QCOMPARE(w->brickTable(), BrickTable{});
        item(2)->trigger();
        QCOMPARE(w->CurrentPath(), first);
        QCOMPARE(w->brickTable(), table);
        QCOMPARE(RecentStages::Files().first(), first);
    }

    // A stage that is gone is taken out with a message; the stage shown
    // stays as it was. When the last one goes, the submenu greys out.
    void aMissingStageIsTakenOut() {
        const QString gone = saveAs(QStringLiteral("gone.DAT"));
        const QString here = saveAs(QStringLiteral("here.DAT"));
        QVERIFY(QFile::remove(gone));
        MessageCatcher catcher;
        item(2)->trigger();
        QCOMPARE(catcher.texts,
                 QStringList{QStringLiteral("「%1」が見つからないため、一覧から外しました。")
                                 .arg(QDir::toNativeSeparators(gone))});
        QCOMPARE(w->CurrentPath(), here);
        QCOMPARE(RecentStages::Files(), QStringList{here});
        QVERIFY(QFile::remove(here));
        item(1)->trigger();
        QCOMPARE(catcher.texts.size(), 2);
        QVERIFY(!submenu()->isEnabled());
    }

    // 履歴を消去 empties the list, in the settings too.
    void clearingEmptiesTheList() {
        saveAs(QStringLiteral("a.DAT"));
        saveAs(QStringLiteral("b.DAT"));
        QCOMPARE(item(0)->objectName(), QStringLiteral("clearRecent"));
        item(0)->trigger();
        QVERIFY(RecentStages::Files().isEmpty());
        QVERIFY(!submenu()->isEnabled());
        QVERIFY(QSettings().childGroups().isEmpty());
        QCOMPARE(captions(), (QStringList{QStringLiteral("-"), QStringLiteral("履歴を消去(&C)")}));
    }

    // A list another editor added to meanwhile shows when the menu opens.
    void anotherEditorsStagesShow() {
        saveAs(QStringLiteral("mine.DAT"));
        RecentStages::Add(QStringLiteral("/elsewhere/theirs.DAT"));
        QCOMPARE(captions().first(), QStringLiteral("&1 theirs.DAT"));
        saveAs(QStringLiteral("mine2.DAT"));
        QCOMPARE(RecentStages::Files().size(), 3);
    }

    // Entries that are no absolute file name (or name a folder) are left
    // out, the others kept in their order; a size that lies reads no more
    // than ten.
    void aHostileListIsIgnored_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("good") << QByteArray(
                                     "[recent]\nsize=2\n1\\path=/a/x.DAT\n2\\path=/b/y.DAT\n")
                              << QStringList{"/a/x.DAT", "/b/y.DAT"};
        QTest::newRow("relative, empty, twice, a number")
            << QByteArray("[recent]\nsize=5\n1\\path=x.DAT\n2\\path=\n3\\path=/a/x.DAT\n"
                          "4\\path=/a/x.DAT\n5\\path=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n")
            << QStringList{"/a/x.DAT"};
        QTest::newRow("folders") << QByteArray("[recent]\nsize=5\n1\\path=/\n2\\path=/a/\n"
                                               "3\\path=/a/.\n4\\path=/a/..\n5\\path=/a/x.DAT\n")
                                 << QStringList{"/a/x.DAT"};
        QTest::newRow("huge size") << QByteArray("[recent]\nsize=2147483647\n1\\path=/a/x.DAT\n")
                                   << QStringList{"/a/x.DAT"};
        QTest::newRow("negative size")
            << QByteArray("[recent]\nsize=-3\n1\\path=/a/x.DAT\n") << QStringList{};
        QTest::newRow("size is text")
            << QByteArray("[recent]\nsize=many\n1\\path=/a/x.DAT\n") << QStringList{};
        QTest::newRow("a list for a path")
            << QByteArray("[recent]\nsize=1\n1\\path=/a/x.DAT, /b/y.DAT\n") << QStringList{};
        QTest::newRow("a path too long")
            << QByteArray("[recent]\nsize=2\n1\\path=/" + QByteArray(5000, 'a') +
                          "\n2\\path=/b/y.DAT\n")
            << QStringList{"/b/y.DAT"};
        QTest::newRow("the group is a value") << QByteArray("recent=/a/x.DAT\n") << QStringList{};
        QTest::newRow("noise") << QByteArray("\x01\xff[recent\n\\\\\\=\n==\n[recent]\nsize")
                               << QStringList{};
    }
    void aHostileListIsIgnored() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, files);
        CloseEditor();
        QVERIFY(settings_.Fresh());
        QVERIFY(settings_.Write(file));
        QVERIFY(OpenEditor());
        QCOMPARE(RecentStages::Files(), files);
        QCOMPARE(submenu()->isEnabled(), !files.isEmpty());
        QCOMPARE(captions().size(), files.size() + 2);
        // Adding to it writes a clean list.
        RecentStages::Add(QStringLiteral("/c/z.DAT"));
        QCOMPARE(RecentStages::Files(), QStringList{"/c/z.DAT"} + files);
    }
};

QTEST_MAIN(TestRecent)
#include "test_recent.moc"
