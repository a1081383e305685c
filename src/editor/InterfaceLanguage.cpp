/*
 * Keeps the interface language under one settings key and applies it through UseLanguage;
 * ChooseLanguage stores the choice first, then switches.
 */
#include "InterfaceLanguage.h"

#include "StoredSettings.h"

#include <QSettings>

namespace dovrane {

namespace {
const QString LanguageKey = QStringLiteral("editor/language");
const QString EnglishCode = QStringLiteral("en");
const QString JapaneseCode = QStringLiteral("ja");
} // namespace

Language StoredLanguage() {
    const std::optional<QString> code = StoredText(QSettings(), LanguageKey, 8);
    // Only the exact code "en" gives English; no stored value, or any other text, gives Japanese.
    return code && *code == EnglishCode ? Language::English : Language::Japanese;
}

void UseStoredLanguage() {
    UseLanguage(StoredLanguage());
}

void ChooseLanguage(Language language) {
    QSettings().setValue(LanguageKey, language == Language::English ? EnglishCode : JapaneseCode);
    UseLanguage(language);
}

} // namespace dovrane
