// A Japanese program on any desktop: Qt's own dialogs in Japanese, and
// dates and numbers in them written the Japanese way.
#pragma once

class QCoreApplication;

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

} // namespace dovrane
