// The rules the play window plays by (ball speed, speed-up, paddle width,
// balls), 試遊の設定, kept between runs in the user's settings.
#pragma once

#include "GameSettings.h"

namespace dovrane {

// The rules as last confirmed in the dialog, from QSettings. The settings
// file is outside input: a value of the ball, the speed-up or the paddle
// that is missing, not a number or out of range (SettingsProblem) gives the
// normal preset for all of them, never a mix of stored and default values.
// The balls are 1 to 9 or "unlimited"; missing (a file from before there
// were balls) or anything else, they are the balls of the preset that the
// other rules are, or the normal preset's for rules of one's own.
GameSettings ReadPlaySettings();
// Stores the rules for the play window's next start. False, storing
// nothing, for rules that cannot be played.
bool WritePlaySettings(const GameSettings& settings);

} // namespace dovrane
