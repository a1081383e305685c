// A paste of a clipboard that another program holds, on the X server that
// DISPLAY names (bench/clipboard.sh starts one with xclip holding the
// clipboard): the longest time the editor's event loop went without turning
// from Ctrl+V until the paste is refused or floats, against Qt's own read of
// the same clipboard on the window's thread. Prints figures; asserts none.
#include "Dovrane.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace dovrane;

namespace {

// The longest gap between two turns of the event loop while work runs; a
// timer that asks for every turn (0 ms) marks them.
struct StallMeter {
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer tick;
    StallMeter() {
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [this] { Turn(); });
    }
    void Start() {
        clock.start();
        last = longest = 0;
        tick.start();
    }
    void Turn() {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "bench_clipboard: needs an X server (run bench/clipboard.sh)\n");
        return 2;
    }
    Dovrane w;
    w.show();
    QString said;
    // Message boxes are closed as they show, and their text kept.
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            said = box->text();
            box->accept();
        }
    });
    closer.start();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    // First Qt's own read, as the editor made it before: the same clipboard,
    // whole, on the window's thread.
    StallMeter meter;
    QElapsedTimer took;
    meter.Start();
    took.start();
    QByteArray bytes;
    QTimer::singleShot(0, [&] {
        if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
            bytes = data->data(QStringLiteral("text/plain"));
    });
    while (took.elapsed() < 200 || (bytes.isEmpty() && took.elapsed() < 60000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    meter.Turn();
    std::printf("Qt's read of the clipboard on the window's thread: %lld bytes; longest stall of "
                "the event loop %lld ms\n",
                static_cast<long long>(bytes.size()), static_cast<long long>(meter.longest));

    // Then the editor's paste of it.
    meter.Start();
    took.start();
    w.paste_Click();
    while (said.isEmpty() && took.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const qint64 editorTook = took.elapsed();
    meter.Turn();
    std::printf("editor's paste: %s after %lld ms; longest stall of the event loop %lld ms\n",
                said.isEmpty() ? "no answer" : qPrintable(QStringLiteral("「%1」").arg(said)),
                static_cast<long long>(editorTook), static_cast<long long>(meter.longest));

    // The holder still serves the clipboard whole: the refused transfer was
    // taken to its end off the window's thread, not cut off.
    QElapsedTimer drained;
    drained.start();
    while (drained.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QMimeData* after = QGuiApplication::clipboard()->mimeData();
    std::printf(
        "the clipboard 15 s later, read again through Qt: %lld bytes\n",
        static_cast<long long>(after ? after->data(QStringLiteral("text/plain")).size() : 0));
    return 0;
}
