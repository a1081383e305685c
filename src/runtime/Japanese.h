// A Japanese program on any desktop: Qt's own dialogs in Japanese, and
// dates and numbers in them written the Japanese way.
#pragma once

class QCoreApplication;
class QLocale;

namespace dovrane {

// Call just before the application object is made. Makes Japanese the
// default locale, also for what Qt formats with the system's locale (the
// file dialog's dates and sizes), whatever locale the desktop has.
void UseJapaneseFormats();

// Call just after the application object is made: Qt's dialogs and
// messages in Japanese, from Qt's own translations; and the C library back
// on the desktop's own locale (Qt has taken its formats by then), whose
// character set converts window titles for the window manager.
void InstallJapaneseTranslations(QCoreApplication& app);

// The language of the interface. Japanese is the default, whatever the
// desktop's locale; English is the one translation.
enum class Language { Japanese, English };

// Puts the interface in a language: the program's own texts (the English
// translation, built into the program, or none), Qt's dialogs (qtbase_ja or
// none) and QLocale's default. Qt then sends every widget LanguageChange,
// on which each window sets its texts again. Call after the application
// object is made.
void UseLanguage(Language language);
Language CurrentLanguage();

// The locale that the interface writes dates and numbers in.
QLocale InterfaceLocale();

} // namespace dovrane
