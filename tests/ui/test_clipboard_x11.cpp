// Pastes of a clipboard that another program holds, on a real X server (the
// test runs under xvfb-run, with xclip holding the clipboard): the editor
// reads it on a thread and a connection of its own. Stage records paste; a
// clipboard of 3 MB is refused, and xclip still holds it whole afterwards.
// Skipped without an X server or without xclip.
#include "Dovrane.h"
#include "EditorFixture.h"
#include "Fonts.h"
#include "Module1.h"
#include "UiTest.h"

#include <QCursor>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

using namespace dovrane;
using namespace dovrane::test;

class TestClipboardX11 : public QObject, protected EditorFixture {
    Q_OBJECT

    std::unique_ptr<QProcess> holder;

    // xclip holds the clipboard with bytes until it is ended.
    bool hold(const QByteArray& bytes) {
        holder = std::make_unique<QProcess>();
        holder->start(QStringLiteral("xclip"),
                      {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                       QStringLiteral("-i"), QStringLiteral("-quiet")});
        if (!holder->waitForStarted())
            return false;
        holder->write(bytes);
        holder->closeWriteChannel();
        // It holds the clipboard once it has read everything.
        for (int i = 0; i < 100; ++i) {
            if (held().size() == bytes.size())
                return true;
            QTest::qWait(100);
        }
        return false;
    }
    // The clipboard as another program reads it.
    static QByteArray held() {
        QProcess reader;
        reader.start(QStringLiteral("xclip"), {QStringLiteral("-selection"),
                                               QStringLiteral("clipboard"), QStringLiteral("-o")});
        reader.waitForFinished(20000);
        return reader.readAllStandardOutput();
    }

  private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server: run under xvfb-run with QT_QPA_PLATFORM=xcb");
        if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
            QSKIP("needs xclip (scripts/setup.sh installs it)");
        RegisterFontSubstitutions();
    }

    void init() {
        QVERIFY(OpenEditor());
        Module1::SetBrush({0x00FFFFFF, 2});
    }

    void cleanup() {
        if (holder) {
            holder->kill();
            holder->waitForFinished();
            holder.reset();
        }
        CloseEditor();
    }

    void stageRecordsFromAnotherProgramPaste() {
        QVERIFY(hold("notes\n5,255,10,30,90,50\n"));
        QCursor::setPos(5, 5); // off the canvas: the paste lands where the record says
        MessageCatcher catcher;
        w->paste_Click();
        // The paste floats once the clipboard has come; Enter places it.
        QTRY_VERIFY(ItemOf(w, "select")->Action()->isChecked());
        QTest::keyClick(CanvasOf(w), Qt::Key_Enter);
        QCOMPARE(w->brickTable()[static_cast<std::size_t>(5 * 12 + 3)].Hardness, 5);
        QVERIFY(catcher.texts.isEmpty());
    }

    void aClipboardOfThreeMegabytesIsRefused() {
        QByteArray big(3 << 20, 'x');
        for (qsizetype i = 76; i < big.size(); i += 77)
            big[i] = '\n';
        QVERIFY(hold(big));
        MessageCatcher catcher;
        w->paste_Click();
        QTRY_COMPARE_WITH_TIMEOUT(
            catcher.texts, QStringList{QStringLiteral("貼り付けるデータが大きすぎます。")}, 5000);
        QCOMPARE(w->brickTable(), BrickTable{});
        // The refused transfer is taken to its end: xclip still serves it.
        QCOMPARE(held().size(), big.size());
    }
};

QTEST_MAIN(TestClipboardX11)
#include "test_clipboard_x11.moc"
