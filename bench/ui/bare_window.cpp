// The yardstick for bench/idle.sh: a Qt 6 program that only shows an empty
// window. With --timer it also runs a 10 ms timer that does nothing, the cost
// of a redraw timer that never sleeps. Ctrl+O shows Qt's file dialog and
// reads nothing, so that memory after an Open can be compared too.
#include <QApplication>
#include <QFileDialog>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include <cstring>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("BareWindow"));
    window.resize(371, 429);
    QTimer timer;
    if (argc > 1 && std::strcmp(argv[1], "--timer") == 0) {
        QObject::connect(&timer, &QTimer::timeout, [] {});
        timer.start(10);
    }
    QShortcut open(QKeySequence(Qt::CTRL | Qt::Key_O), &window);
    QObject::connect(&open, &QShortcut::activated, &window, [&window] {
        QFileDialog dialog(&window, QStringLiteral("ファイルを開く"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.exec();
    });
    window.show();
    // As the editor does: the keyboard goes to the main window.
    window.activateWindow();
    return QApplication::exec();
}
