// The second yardstick for bench/idle.sh: a Qt 6 program that shows what the
// editor must show at the least, and nothing else: the same three Japanese
// menus, one line of text in IPA PGothic, and a second window with a list of
// 30 entries and two buttons. Ctrl+O (File > Open) shows Qt's file dialog
// and reads nothing, so that memory after an Open can be compared too.
#include <QApplication>
#include <QFileDialog>
#include <QFont>
#include <QLabel>
#include <QLibraryInfo>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTranslator>
#include <QVBoxLayout>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTranslator translator;
    if (translator.load(QStringLiteral("qtbase_ja"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&translator);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Reference"));
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    QAction* open = file->addAction(QStringLiteral("開く(&O)..."));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    QObject::connect(open, &QAction::triggered, &window, [&window] {
        QFileDialog dialog(&window, QStringLiteral("ファイルを開く"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilter(QStringLiteral("データファイル(*.DAT)"));
        dialog.exec();
    });
    file->addAction(QStringLiteral("上書き保存(&S)"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    file->addAction(QStringLiteral("名前を付けて保存(&N)..."))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    file->addAction(QStringLiteral("終了(&X)"));
    window.menuBar()
        ->addMenu(QStringLiteral("表示(&V)"))
        ->addAction(QStringLiteral("グリッド(&W)"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    QMenu* edit = window.menuBar()->addMenu(QStringLiteral("編集(&D)"));
    edit->addAction(QStringLiteral("色の設定(&C)"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    edit->addAction(QStringLiteral("全消去(&M)"))
        ->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete));

    auto* line = new QLabel(
        QStringLiteral("マウス左クリックでブロック配置　マウス右クリックでブロック消去"));
    line->setFont(QFont(QStringLiteral("IPAPGothic"), 8));
    window.setCentralWidget(line);
    window.setGeometry(213, 179, 371, 429);

    QWidget second(&window, Qt::Window);
    second.setWindowTitle(QStringLiteral("ReferenceList"));
    auto* layout = new QVBoxLayout(&second);
    auto* list = new QListWidget;
    for (int n = 1; n <= 30; ++n)
        list->addItem(QString::number(n));
    layout->addWidget(list);
    layout->addWidget(new QPushButton(QStringLiteral("色の追加")));
    layout->addWidget(new QPushButton(QStringLiteral("close")));
    second.setGeometry(590, 404, 218, 194);

    second.show();
    window.show();
    // As the editor does: the keyboard goes to the main window.
    window.activateWindow();
    return QApplication::exec();
}
