// Qt's own file dialog in the program's Japanese set-up: dates and sizes
// written the Japanese way, and side panel labels that are not cut. The
// set-up must happen before the application object exists, as main() does
// it, so this test has its own main().
#include "CommonDialog.h"
#include "Fonts.h"
#include "Japanese.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <langinfo.h>
#include <memory>

using namespace dovrane;

class TestJapanese : public QObject {
    Q_OBJECT

  private slots:
    void theDefaultLocaleIsJapanese() {
        QCOMPARE(QLocale().language(), QLocale::Japanese);
        // The C library is back on the desktop's locale, whose character set
        // converts window titles for the window manager (UTF-8 here).
        QCOMPARE(QByteArray(nl_langinfo(CODESET)), QByteArray("UTF-8"));
        QCOMPARE(qgetenv("LC_TIME"), QByteArray());
        // What Qt formats in the system's locale, as the file dialog does.
        QCOMPARE(QLocale::system().toString(QDate(2026, 12, 13), QLocale::ShortFormat),
                 QStringLiteral("2026/12/13"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"),
                 QStringLiteral("アドレス:"));
    }

    void theFileDialogWritesDatesTheJapaneseWayAndShowsWholeLabels() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("stage.DAT"));
        std::ofstream(QFile::encodeName(file).constData()) << std::string(6240, '0');
        const QDateTime modified = QFileInfo(file).lastModified();

        // Qt restores the panel's width from the user's settings; a narrow
        // one, as Qt's own default is on some desktops, must be widened.
        QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
        settings.setValue(QStringLiteral("FileDialog/sidebarWidth"), 70);
        settings.setValue(
            QStringLiteral("FileDialog/shortcuts"),
            QStringList{QStringLiteral("file:"), QUrl::fromLocalFile(QDir::homePath()).toString()});
        settings.sync();
        QtCommonDialog dialog(nullptr);
        dialog.DialogTitle = QStringLiteral("ファイルを開く");
        dialog.InitDir = dir.path();
        dialog.Filter = QStringLiteral("データファイル(*.DAT)|*.DAT");
        QString date, size;
        QStringList cut;
        QTimer::singleShot(0, [&] {
            auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(fd);
            // Closed however this ends, so that a failed check cannot hang the test.
            const std::unique_ptr<QFileDialog, void (*)(QFileDialog*)> closer(
                fd, [](QFileDialog* d) { d->reject(); });
            auto* model = fd->findChild<QFileSystemModel*>();
            QVERIFY(model);
            QTRY_VERIFY(model->index(file).isValid() && !model->index(file, 3).data().isNull());
            date = model->index(file, 3).data().toString();
            size = model->index(file, 1).data().toString();
            auto* panel = fd->findChild<QListView*>(QStringLiteral("sidebar"));
            QVERIFY(panel);
            QTRY_VERIFY(panel->isVisible() && panel->model()->rowCount() > 0);
            auto cutLabels = [panel] {
                QStringList labels;
                for (int r = 0; r < panel->model()->rowCount(); ++r) {
                    const QModelIndex i = panel->model()->index(r, 0);
                    if (panel->sizeHintForIndex(i).width() > panel->viewport()->width())
                        labels << i.data().toString();
                }
                return labels;
            };
            // The panel is widened once the dialog shows.
            QTRY_VERIFY2(cutLabels().isEmpty(), qPrintable(cutLabels().join(QLatin1Char(' '))));
            cut = cutLabels();
        });
        QCOMPARE(dialog.ShowOpen(), CommonDialog::Result::Cancelled);
        const QLocale japanese(QLocale::Japanese, QLocale::Japan);
        QCOMPARE(date, japanese.toString(modified, QLocale::ShortFormat));
        QVERIFY2(date.startsWith(QString::number(modified.date().year()) + QLatin1Char('/')),
                 qPrintable(date));
        QVERIFY2(size.contains(QStringLiteral("KB")) || size.contains(QStringLiteral("KiB")),
                 qPrintable(size));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    }
};

int main(int argc, char** argv) {
    // Qt's file dialog keeps its layout in the user's settings; start from
    // none, as a new user does.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // A desktop in a UTF-8 locale other than Japanese, as test machines are.
    qputenv("LANG", "C.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_TIME");
    UseJapaneseFormats();
    QApplication app(argc, argv);
    InstallJapaneseTranslations(app);
    RegisterFontSubstitutions();
    TestJapanese test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_japanese.moc"
