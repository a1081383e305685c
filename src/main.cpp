#include "CommandLine.h"
#include "Dovrane.h"
#include "Fonts.h"
#include "InterfaceLanguage.h"
#include "Japanese.h"

#include <QApplication>
#include <QIcon>

#include <csignal>

namespace {

void NameTheApplication() {
    // The play settings are kept under these names (QSettings).
    QCoreApplication::setOrganizationName(QStringLiteral("Dovrane"));
    QCoreApplication::setApplicationName(QStringLiteral("Dovrane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DOVRANE_VERSION));
}

} // namespace

int main(int argc, char* argv[]) {
    // Past a file size limit a write fails with EFBIG and the save is
    // reported; the default action of SIGXFSZ would end the editor instead,
    // taking the unsaved stage with it.
    std::signal(SIGXFSZ, SIG_IGN);

    // The interface is Japanese, Qt's own dialogs included, unless English
    // was chosen.
    dovrane::UseJapaneseFormats();

    // The help and the version are printed without a display, as over ssh.
    if (dovrane::AsksForHelpOrVersion(argc, argv)) {
        QCoreApplication app(argc, argv);
        NameTheApplication();
        dovrane::InstallJapaneseTranslations(app);
        // The help speaks the language the editor was last set to.
        dovrane::UseStoredLanguage();
        return dovrane::ParseCommandLine().exitCode;
    }

    QApplication app(argc, argv);
    NameTheApplication();
    QApplication::setDesktopFileName(QStringLiteral("io.github.dovrane.Dovrane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/io.github.dovrane.Dovrane.png")));
    dovrane::InstallJapaneseTranslations(app);
    // Japanese unless the person chose English (表示 → 言語).
    dovrane::UseStoredLanguage();
    dovrane::RegisterFontSubstitutions();

    const dovrane::CommandLine commandLine = dovrane::ParseCommandLine();
    if (commandLine.exitCode >= 0)
        return commandLine.exitCode;

    dovrane::Dovrane window;
    window.show();
    // The palette was shown first and stays in front; the keyboard goes to
    // the editor, whose menus carry the shortcuts.
    window.activateWindow();
    // Work that an editor left unsaved comes first; unless a stage was
    // restored, a file named on the command line (or by the desktop, for a
    // stage file opened from the file manager) opens as Open opens a chosen
    // name.
    const bool restored = window.OfferRecovery();
    if (!commandLine.file.isEmpty() && !restored)
        window.OpenStage(commandLine.file);
    return QApplication::exec();
}
