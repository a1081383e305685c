// The language the person chose for the interface, kept in the settings
// ("editor/language": "ja" or "en"). Anything else there, or nothing, is
// Japanese, whatever the desktop's locale.
#pragma once

#include "Japanese.h"

namespace dovrane {

Language StoredLanguage();

// Puts the interface in the kept language (at start).
void UseStoredLanguage();

// Keeps the language and puts every open window in it at once.
void ChooseLanguage(Language language);

} // namespace dovrane
