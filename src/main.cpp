#include "Dovrane.h"
#include "Fonts.h"
#include "Japanese.h"

#include <QApplication>
#include <QIcon>

#include <csignal>

int main(int argc, char* argv[]) {
    // Past a file size limit a write fails with EFBIG and the save is
    // reported; the default action of SIGXFSZ would end the editor instead,
    // taking the unsaved stage with it.
    std::signal(SIGXFSZ, SIG_IGN);

    // The interface is Japanese, Qt's own dialogs included.
    dovrane::UseJapaneseFormats();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dovrane"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.dovrane.Dovrane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/io.github.dovrane.Dovrane.png")));

    dovrane::InstallJapaneseTranslations(app);
    dovrane::RegisterFontSubstitutions();

    dovrane::Dovrane window;
    window.show();
    // The palette was shown first and stays in front; the keyboard goes to
    // the editor, whose menus carry the shortcuts.
    window.activateWindow();
    return QApplication::exec();
}
