// The rules a stage is played by, in the play window and the difficulty
// window alike: the rules of the dovrane-set.json beside the stage when it
// gives some, else the person's own (試遊の設定). A person may keep their own
// for a folder all the same (自分の設定を使う), which the settings keep per
// folder. A set file that is broken counts as none.
#pragma once

#include "GameSettings.h"

#include <QString>

namespace dovrane {

struct StageRules {
    GameSettings settings;
    // The set file's rules are the ones played by.
    bool fromSetFile = false;
    // The folder's set file, when it has one, and whether it gives rules
    // that can be played by (then `setRules` are they).
    QString setFile;
    bool setGivesRules = false;
    GameSettings setRules;
    // The set file's first error, when it is broken.
    QString problem;
    // 自分の設定を使う is ticked for the folder.
    bool ownChosen = false;
};

// The rules for the stage whose file is at `stagePath` (empty: a stage with
// no file, which plays by the person's own). Reads the set file afresh at
// each call; never blocks on it.
StageRules RulesForStage(const QString& stagePath);

// Whether the person keeps their own rules for the folder of the stage, and
// setting it. The settings file is outside input: a value there that is not
// a list of folders is taken as none.
bool OwnRulesChosen(const QString& stagePath);
void ChooseOwnRules(const QString& stagePath, bool own);

} // namespace dovrane
