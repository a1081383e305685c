#include "Japanese.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <array>
#include <clocale>
#include <optional>

namespace dovrane {

namespace {

// The desktop's values of the variables that UseJapaneseFormats changes.
struct SavedVariable {
    const char* name;
    std::optional<QByteArray> value;
};
std::array<SavedVariable, 4> saved{
    {{"LC_ALL", {}}, {"LANG", {}}, {"LC_TIME", {}}, {"LC_NUMERIC", {}}}};
bool changed = false;

// Installed while the interface is in their language; owned by the
// application object.
QPointer<QTranslator> qtJapanese;
QPointer<QTranslator> english;
Language current = Language::Japanese;

// Where the build puts the English translation (qt_add_translations).
const QString EnglishTranslation = QStringLiteral(":/i18n/dovrane_en.qm");

void MakeTranslators(QCoreApplication& app) {
    if (qtJapanese && english)
        return;
    qtJapanese = new QTranslator(&app);
    (void)qtJapanese->load(QStringLiteral("qtbase_ja"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    english = new QTranslator(&app);
    if (!english->load(EnglishTranslation))
        qWarning("The English translation %s is missing", qPrintable(EnglishTranslation));
}

} // namespace

void UseJapaneseFormats() {
    for (SavedVariable& v : saved)
        v.value = qEnvironmentVariableIsSet(v.name) ? std::optional(qgetenv(v.name)) : std::nullopt;
    changed = true;
    // Qt reads the system's locale from these variables when the application
    // object is made; LC_ALL would outrank the two set here, so its value
    // moves to LANG, which ranks below every other one.
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty()) {
        qputenv("LANG", all);
        qunsetenv("LC_ALL");
    }
    qputenv("LC_TIME", "ja_JP.UTF-8");
    qputenv("LC_NUMERIC", "ja_JP.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
}

void InstallJapaneseTranslations(QCoreApplication& app) {
    if (changed) {
        // The C library took its locale from the variables above too, and a
        // desktop without the Japanese locale installed left it on plain
        // ASCII. Qt keeps the formats it read; the C library goes back to
        // the desktop's locale.
        for (const SavedVariable& v : saved) {
            if (v.value)
                qputenv(v.name, *v.value);
            else
                qunsetenv(v.name);
        }
        changed = false;
        std::setlocale(LC_ALL, "");
    }
    MakeTranslators(app);
    if (!qtJapanese->isEmpty())
        QCoreApplication::installTranslator(qtJapanese);
    current = Language::Japanese;
}

void UseLanguage(Language language) {
    if (language == current || !QCoreApplication::instance())
        return;
    MakeTranslators(*QCoreApplication::instance());
    current = language;
    QLocale::setDefault(InterfaceLocale());
    // Each of these sends the windows LanguageChange; they read their texts
    // through the translators installed by then.
    if (language == Language::English) {
        QCoreApplication::removeTranslator(qtJapanese);
        if (!english->isEmpty())
            QCoreApplication::installTranslator(english);
    } else {
        QCoreApplication::removeTranslator(english);
        if (!qtJapanese->isEmpty())
            QCoreApplication::installTranslator(qtJapanese);
    }
}

Language CurrentLanguage() {
    return current;
}

QLocale InterfaceLocale() {
    return current == Language::English ? QLocale(QLocale::English, QLocale::UnitedStates)
                                        : QLocale(QLocale::Japanese, QLocale::Japan);
}

} // namespace dovrane
