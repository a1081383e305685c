// dovrane-stage render draws what the editor shows: each stage file is
// opened in a fresh editor window through its Open command, the redraw runs,
// and the kept canvas image must equal the PNG the tool wrote for the same
// file, with the grid off and on.
#include "Canvas.h"
#include "Dovrane.h"
#include "EditorFixture.h"
#include "Fonts.h"
#include "ToolRun.h"
#include "UiTest.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace dovrane;
using namespace dovrane::test;

namespace {

struct Sample {
    const char* name;
    QByteArray text;
};

QList<Sample> Samples() {
    QList<QPair<int, QByteArray>> full;
    for (int k = 0; k < 480; ++k)
        full.append(
            {k, Placed(k, k % 30 + 1,
                       static_cast<int>((static_cast<unsigned>(k) * 2654435761u) & 0xFFFFFFu))});
    return {
        {"full", StageText(full)},
        {"slot480", StageText({{3, Placed(3)}}) + Record(9, 0x0000FF, 10, 30, 45, 15) + "\r\n"},
        {"offcell", StageText({{0, Record(2, 0x00FF00, 10, 30, 15, 5)},
                               {1, Record(2, 0x0000FF, 10, 30, -20, 390)},
                               {2, Record(2, 0xFF0000, 10, 30, 345, 396)}})},
        {"sizes", StageText({{5, Record(4, 0x00FFFF, 0, 0, 150, 0)},
                             {6, Record(4, 0xFF00FF, 1, 1, 180, 0)},
                             {7, Record(4, 0xFFFF00, 255, 255, 60, 100)},
                             {8, Record(4, 0x808080, 2, 200, 0, 200)}})},
        {"far", StageText({{0, Record(1, 0x123456, 255, 255, 32767, 32767)},
                           {1, Record(1, 0x654321, 255, 255, -32768, -32768)},
                           {2, Record(1, -1, 10, 30, 30, 0)}})},
        {"garbage",
         QByteArray("2,abc,10,30,0,0\r\n5,255\n,,\r1,-1,10,30,30\r\n4,65280,10,30,60,0")},
        {"empty", QByteArray()},
    };
}

} // namespace

class TestRenderEditor : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { RegisterFontSubstitutions(); }

    void renderEqualsTheEditorsCanvas_data() {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<bool>("hardness");
        QTest::newRow("grid off") << false << false;
        QTest::newRow("grid on") << true << false;
        QTest::newRow("hardness shown") << false << true;
        QTest::newRow("grid on, hardness shown") << true << true;
    }

    void renderEqualsTheEditorsCanvas() {
        QFETCH(bool, grid);
        QFETCH(bool, hardness);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("png"));
        // Some samples do not read whole: render takes them as the editor
        // does only with --force, and says what reading leaves out.
        QStringList args{QStringLiteral("render"), QStringLiteral("--force"), QStringLiteral("-o"),
                         dir.filePath(QStringLiteral("png"))};
        if (grid)
            args << QStringLiteral("--grid");
        if (hardness)
            args << QStringLiteral("--hardness");
        const QList<Sample> samples = Samples();
        for (const Sample& s : samples) {
            const QString name = dir.filePath(QLatin1String(s.name) + QStringLiteral(".DAT"));
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(s.text) == s.text.size());
            args << name;
        }
        const ToolRun run = RunTool(args);
        QCOMPARE(run.status, 0);
        for (const QByteArray& line : run.err.split('\n'))
            QVERIFY2(line.isEmpty() || line.contains(": warning: "), line.constData());

        for (const Sample& s : samples) {
            ScriptedDialog::Install();
            auto w = std::make_unique<Dovrane>();
            w->show();
            if (grid)
                w->grid_Click();
            if (hardness)
                w->showHardness_Click();
            ScriptedDialog::script.push_back(
                {CommonDialog::Result::Confirmed,
                 dir.filePath(QLatin1String(s.name) + QStringLiteral(".DAT")), 0});
            {
                // Some samples do not read whole, which Open tells in a message.
                MessageCatcher catcher;
                w->open_Click();
            }

            const QImage tool = QImage(dir.filePath(QStringLiteral("png/") + QLatin1String(s.name) +
                                                    QStringLiteral(".png")),
                                       "PNG")
                                    .convertToFormat(QImage::Format_RGB32);
            QVERIFY2(!tool.isNull(), s.name);
            // The redraw comes with the next ticks of the 10 ms timer; on a
            // busy machine the first may take a while.
            auto canvas = [&w] {
                return CanvasOf(w)->Image().convertToFormat(QImage::Format_RGB32);
            };
            QTRY_VERIFY2_WITH_TIMEOUT(canvas() == tool, s.name, 5000);
            // And no later tick changes it.
            w->ScheduleRedraw();
            w->Timer1_Timer();
            QVERIFY2(canvas() == tool, s.name);
            w.reset();
            FlushDeletes();
        }
    }
};

QTEST_MAIN(TestRenderEditor)
#include "test_render_editor.moc"
