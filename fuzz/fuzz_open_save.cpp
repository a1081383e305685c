// Fuzz harness for the editor's Open and Save. Each input becomes a file
// that the editor opens through open_Click (its file dialog confirms the
// name), draws with one tick of its redraw, saves back with Save, and opens
// again. Traps unless: Open stores what reading the same bytes from memory
// stores after a Clear All; the canvas equals a redraw made from scratch with
// QPainter; Save writes the writer's text of the table without a message and
// leaves no other file; and opening the saved file gives the same table.
// Qt runs on the offscreen platform; files go to a folder under /dev/shm
// (or the temporary folder) that is removed at exit.

#include "Canvas.h"
#include "Colors.h"
#include "CommonDialog.h"
#include "Dovrane.h"
#include "FreshRedraw.h"
#include "StageDiagnosis.h"
#include "StageDocument.h"
#include "StageFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

using namespace dovrane;

namespace {

void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

// A file dialog that confirms the name the harness set.
class ConfirmingDialog : public CommonDialog {
  public:
    static inline QString next;
    Result ShowOpen() override { return confirm(); }
    Result ShowSave() override { return confirm(); }
    Result ShowColor() override { return Result::Cancelled; }

  private:
    Result confirm() {
        FileName = next;
        return Result::Confirmed;
    }
};

// The canvas after Clear All and one redraw, drawn independently: every
// brick of slots 0..480 as a box between the corners (X + 1, Y + 1) and
// (X + Width - 1, Y + Height - 1), taken in either order, clipped.
struct Harness {
    QTemporaryDir folder;
    std::unique_ptr<Dovrane> window;
    QString input;
    QStringList messages;
    QTimer messageCloser;

    static QString Base() {
        const QString shm = QStringLiteral("/dev/shm");
        return QDir(shm).exists() && QFileInfo(shm).isWritable()
                   ? shm + QStringLiteral("/dovrane-fuzz-XXXXXX")
                   : QDir::tempPath() + QStringLiteral("/dovrane-fuzz-XXXXXX");
    }

    Harness() : folder(Base()) {
        Check(folder.isValid());
        input = folder.filePath(QStringLiteral("input.DAT"));
        CommonDialog::SetFactory([](QWidget*) { return std::make_unique<ConfirmingDialog>(); });
        window = std::make_unique<Dovrane>();
        // A message box would wait for a user: note it and close it.
        QObject::connect(&messageCloser, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages << box->text();
                // The question before a Save over a file that did not read
                // whole: the harness says to write it.
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == QStringLiteral("上書き保存(&S)")) {
                        button->click();
                        return;
                    }
                box->accept();
            }
        });
        messageCloser.start(0);
    }
};

Harness& Setup() {
    static Harness* harness = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_open_save";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv); // lives as long as the process
        auto* h = new Harness;
        std::atexit([] { QDir(Setup().folder.path()).removeRecursively(); });
        return h;
    }();
    return *harness;
}

void Open(Harness& h, const QString& name) {
    ConfirmingDialog::next = name;
    h.window->open_Click();
}

} // namespace

// Qt, its fonts and the windows start before the first input, so that
// libFuzzer does not count what they keep for the rest of the run as leaked
// by that input. A replay without libFuzzer starts them on the first input.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Harness& h = Setup();
    Dovrane& w = *h.window;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        QFile file(h.input);
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Check(file.write(bytes.data(), static_cast<qint64>(size)) == static_cast<qint64>(size));
    }

    // Open: Clear All, then the file from slot 0; slot 480 only from a 481st record.
    const Brick spare{7, 7, 7, 7, 7, static_cast<std::uint8_t>(size % 2)};
    BrickTable before;
    before.fill(Brick{1, 1, 1, 1, 1, 1});
    before[480] = spare;
    const QString pathBefore = QStringLiteral("/before/open.DAT");
    w.findChild<StageDocument*>(QStringLiteral("Stage"))->Replace(before, pathBefore);
    std::istringstream forCheck(bytes);
    const ReadVerdict verdict = CheckStage(*forCheck.rdbuf()).Verdict();
    h.messages.clear();
    Open(h, h.input);
    // Not a stage: refused, with one message, and nothing changes.
    if (verdict.kind == ReadVerdict::Kind::NotAStage) {
        Check(w.brickTable() == before && w.CurrentPath() == pathBefore);
        Check(h.messages.size() == 1);
        return 0;
    }
    Check(w.CurrentPath() == h.input);
    BrickTable expected{};
    expected[480] = spare;
    std::istringstream memory(bytes);
    ReadStage(memory, expected);
    Check(w.brickTable() == expected);
    // A file that read with a loss says so once on Open, and asks once
    // before the Save below replaces it.
    const bool lossy = verdict.kind == ReadVerdict::Kind::Lossy;
    Check(h.messages.size() == (lossy ? 1 : 0));
    h.messages.clear();

    // One tick of the redraw over the cleared canvas.
    w.ScheduleRedraw();
    w.Timer1_Timer();
    Check(w.findChild<Canvas*>(QStringLiteral("Picture1"))->Image() ==
          test::FreshRedraw(expected, false));

    // Save writes back to the opened file; opening it again gives the same table.
    w.Superscription_Click();
    Check(h.messages.size() == (lossy ? 1 : 0));
    h.messages.clear();
    QFile saved(h.input);
    Check(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    saved.close();
    const std::string written = FormatStage(expected);
    Check(text == QByteArray(written.data(), static_cast<qsizetype>(written.size())));
    Check(QDir(h.folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) ==
          QStringList{QStringLiteral("input.DAT")});
    Open(h, h.input);
    Check(w.CurrentPath() == h.input);
    Check(w.brickTable() == expected);
    Check(h.messages.isEmpty());
    return 0;
}
