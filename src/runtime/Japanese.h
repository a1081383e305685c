// A Japanese program on any desktop: Qt's own dialogs in Japanese, and
// dates and numbers in them written the Japanese way.
#pragma once

class QCoreApplication;

namespace dovrane {

// Call before the application object exists. Makes Japanese the default
// locale, also for what Qt formats with the system's locale (the file
// dialog's dates and sizes), whatever locale the desktop has.
void UseJapaneseFormats();

// Call once the application object exists: Qt's dialogs and messages in
// Japanese, from Qt's own translations.
void InstallJapaneseTranslations(QCoreApplication& app);

} // namespace dovrane
