// The yardstick for bench/idle.sh: a Qt 6 program that only shows an empty
// window. With --timer it also runs a 10 ms timer that does nothing, the cost
// of a redraw timer that never sleeps.
#include <QApplication>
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
    window.show();
    return QApplication::exec();
}
