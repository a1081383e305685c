// A set of stages: the stage files of one folder (".DAT" in any case) in
// natural order of their names, and what the folder's optional set file,
// dovrane-set.json, says of them: their order, the rules they are played by,
// the figures each should give (targets) and how they should rise. The
// command line and the editor read a set through this one reader.
//
// The set file is outside input: whatever it holds, reading it gives
// diagnostics in the form compilers print ("dovrane-set.json:3:7: error: ..."
// for the syntax, "dovrane-set.json: error: targets[2].medianSeconds: ..." for
// the rest) and never throws but std::bad_alloc. A file with an error is
// broken: none of it is used.
#pragma once

#include "GivenRules.h"
#include "Simulate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dovrane {

inline const QString SetFileName = QStringLiteral("dovrane-set.json");
// The largest set file read; a larger one is an error.
inline constexpr qint64 MaxSetFileBytes = 1024 * 1024;
// The most diagnostics one reading gives; a last one says that more were
// left out.
inline constexpr int MaxSetDiagnostics = 50;

struct SetDiagnostic {
    enum class Severity { Error, Warning };
    Severity severity = Severity::Error;
    // Where a syntax error is, from 1 (the column in characters); 0 when the
    // problem is of a value rather than of a place in the text.
    int line = 0;
    int column = 0;
    // The value the problem is about, as a path into the file:
    // "targets[2].medianSeconds"; empty for the file as a whole.
    QString where;
    QString message;

    // "FILE:LINE:COLUMN: error: MESSAGE" or "FILE: warning: WHERE: MESSAGE",
    // with `file` as the name of the set file.
    QString Text(const QString& file) const;
};

// A range of values, both ends included; an end that is not given is open.
struct Band {
    std::optional<double> low;
    std::optional<double> high;
    bool Holds(double value) const;
};

// What a stage should give for a player.
struct SetTarget {
    int index = 0; // its place in the file's "targets", from 0
    QString stage; // a file name
    std::string player;
    std::optional<Band> medianSeconds; // the median time to clear, over all runs
    std::optional<Band> clearShare;    // the share of runs that cleared, 0 to 1
};

// Each stage's median time to clear at least the previous stage's times
// (1 - tolerance), but for the stages listed in `except` (breathers).
struct RisingRule {
    std::string player;
    double tolerance = 0;
    QStringList except;
};

// What a set file says.
struct SetFile {
    std::vector<SetDiagnostic> diagnostics;
    // The file is there but could not be read (its one error says why).
    bool unreadable = false;
    QStringList order;
    std::optional<GivenRules> rules;
    std::vector<SetTarget> targets;
    std::optional<RisingRule> rising;

    // Whether a diagnostic is an error: then nothing else here is to be used.
    bool Broken() const;
};

// Reads the text of a set file. Errors: a syntax error, a value of the wrong
// type or out of range, an unknown key inside "rules", a target or "rising",
// a file name in "order", a target's "stage" or "rising.except" that holds
// '/', ".." or a control character or is empty, a name listed twice, a
// band's low end above its high end. Warnings: an unknown key at the top
// (kept for later versions and other tools; "$schema" is known), and a
// speed-up that the rules' speed cap of 1 stops.
SetFile ParseSetFile(const QByteArray& bytes);

// Why a name is not a plain file name, or empty when it is one.
QString FileNameProblem(const QString& name);

// Names in natural order: runs of digits compare by their value ("stage2"
// before "stage10"), the rest by their characters without regard to case
// ("stage.DAT", "stage1.DAT", "stageA.DAT"); names equal so far by their
// characters. The same on every machine whatever its locale.
bool NaturalLess(const QString& a, const QString& b);

// The stage files of a folder: its regular files (or links to them), not
// hidden, whose names end in ".DAT" in any case, in natural order. Only the
// names.
QStringList StageFileNames(const QString& folder);

struct StageSet {
    QString folder;
    // The set file's path; empty when the folder has none.
    QString setFile;
    // The stage files' names in play order: those that "order" lists, in
    // its order, then the others in natural order (all of them in natural
    // order when the set file is broken).
    QStringList stages;
    // What the set file says, and with its diagnostics also a warning for
    // each name it lists that is no stage file of the folder.
    SetFile file;

    bool Broken() const { return file.Broken(); }
    QString PathOf(const QString& stage) const;
};

// Reads the set file of a folder, if it has one. `exists` tells whether it
// has. A file that cannot be read (a folder, a device, no permission, larger
// than MaxSetFileBytes) gives an error; reading never blocks.
SetFile ReadSetFile(const QString& path, bool* exists = nullptr);

// The bytes of the file at path, if it is a regular file, up to one more
// than MaxSetFileBytes: 0, or the errno of what failed (EINVAL: not a
// regular file). Opening never blocks (a FIFO, a device).
int ReadSetFileBytes(const QString& path, QByteArray& bytes);

// The set of a folder: its stage files and its set file.
StageSet ReadStageSet(const QString& folder);

// How a target or the rising rule fared. Times beyond the time limit count
// as the limit.
struct TargetVerdict {
    const SetTarget* target = nullptr;
    bool played = false; // the stage was played for the player
    double medianSeconds = 0;
    double clearShare = 0;
    bool medianHolds = true;
    bool clearShareHolds = true;
    bool Holds() const { return !played || (medianHolds && clearShareHolds); }
};

struct RisingVerdict {
    QString stage;
    QString previous; // the stage before it
    double medianSeconds = 0;
    double previousMedianSeconds = 0;
    double leastSeconds = 0; // previous x (1 - tolerance)
    bool breather = false;   // listed in except: holds whatever it gives
    bool Holds() const { return breather || medianSeconds >= leastSeconds; }
};

struct SetVerdicts {
    std::vector<TargetVerdict> targets;
    std::vector<RisingVerdict> rising; // from the second stage on
    int Missed() const;
};

// The median time to clear over all runs, the limit where it lies beyond.
double MedianOrLimit(const SimulationResult& figures);

// Judges the set's targets and its rising rule on its figures: `figures`
// gives those of a stage (by its name) for a player (by its key), or null
// where they are not known (a target is then not judged, and the rising
// rule skips the stage).
using FiguresLookup =
    std::function<const SimulationResult*(const QString& stage, const std::string& player)>;
SetVerdicts JudgeSet(const StageSet& set, const FiguresLookup& figures);

} // namespace dovrane
