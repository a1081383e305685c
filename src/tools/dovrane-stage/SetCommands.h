// simulate on a folder: the set of its stages played in the set's order under
// the set's rules, each stage's row with its targets and whether they hold,
// and the rising rule. The games are those of the editor's difficulty window
// (the same runs and seeds, Analysis.h), so that the editor and CI agree.
#pragma once

#include "Commands.h"
#include "FigureCache.h"
#include "FitCommand.h"
#include "GivenRules.h"
#include "PlayerRegistry.h"
#include "StageSet.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace dovrane::stage {

// What simulate's options say, to be laid over what a set says.
struct SetRequest {
    GivenRules rules; // the rule options given, each in place of the set's
    std::optional<int> runs;
    std::optional<std::uint64_t> seed;
    double timeLimitSeconds = 7200;
    PlayerRecord player = CasualPlayer(); // the player of the rows
    bool json = false;
    bool force = false;
    // A missed target or a break in the rising rule is an error (exit
    // status 1) rather than a warning.
    bool checkTargets = false;
    FigureCache* cache = nullptr;
    // Where each game played is written as a recording, if anywhere.
    RecordingWriter* recordings = nullptr;
};

// check on a set file: its diagnostics as check prints a stage's, or one
// JSON object. Found when there is an error, or with FailOn::Warning any
// diagnostic; Failed when it cannot be read.
FileResult CheckSetFile(const StageSet& set, bool json, FailOn failOn);

// The rules of a set under the request: its options over the set file's.
GameSettings SetSettings(const StageSet& set, const SetRequest& request);

// The options a set's stage is played with for a player: the difficulty
// window's (AnalysisOptions: its games, seed and figures per brick) under the
// set's rules, with the request's runs, seed and time limit where given.
SimulationOptions SetOptions(const StageSet& set, const SetRequest& request,
                             const PlayerRecord& player);

// Plays the set and writes what it gives: the set file's warnings; a heading;
// per stage, in order, its row for the request's player (or its JSON
// object), then its targets and the rising rule with their verdicts (the
// players they name are played too); then a summary, and on the standard
// error how long it took. A missed target is a warning, with checkTargets an
// error. Returns Failed for a broken set file, a player it names that is not
// known, or a stage that could not be played; else Found when checkTargets
// and something was missed; else Ok. With kept set, each stage's figures for
// the request's player are appended to it with their targets.
int SimulateSet(const StageSet& set, const SetRequest& request,
                std::vector<SimulatedStage>* kept = nullptr, FILE* out = stdout,
                FILE* err = stderr);

} // namespace dovrane::stage
