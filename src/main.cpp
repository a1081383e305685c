#include "Dovrane.h"
#include "Fonts.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char* argv[]) {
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
    return QApplication::exec();
}
