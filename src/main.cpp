#include "Dovrane.h"
#include "Fonts.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include <csignal>

int main(int argc, char* argv[]) {
    // Past a file size limit a write fails with EFBIG and the save is
    // reported; the default action of SIGXFSZ would end the editor instead,
    // taking the unsaved stage with it.
    std::signal(SIGXFSZ, SIG_IGN);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dovrane"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.dovrane.Dovrane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/io.github.dovrane.Dovrane.png")));

    // The interface is Japanese, Qt's own dialogs included.
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_ja"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
    dovrane::RegisterFontSubstitutions();

    dovrane::Dovrane window;
    window.show();
    // The palette was shown first and stays in front; the keyboard goes to
    // the editor, whose menus carry the shortcuts.
    window.activateWindow();
    return QApplication::exec();
}
