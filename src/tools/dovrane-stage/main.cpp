// dovrane-stage: check, render, format, export and simulate stage files from
// the command line. A QCoreApplication: it needs no display.
#include "Commands.h"
#include "FitCommand.h"
#include "PlayerFile.h"
#include "PlayerRegistry.h"
#include "SetCommands.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

using namespace dovrane;
using namespace dovrane::stage;

namespace {

// Writes the UTF-8 bytes with std::fwrite to the same C stream that fwrite and fflush use
// elsewhere here, so what they print keeps its order.
void Print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

// Qt's help text with a usage line that names the program as it is known,
// not by the path it was started with.
QString HelpText(const QCommandLineParser& parser, const QString& usage) {
    // Qt's first line is its own usage line, which names the program by the path it was started
    // with. Everything from the first newline on is kept and that line is replaced.
    const QString text = parser.helpText();
    return QStringLiteral("Usage: ") + ProgramName + u' ' + usage + text.mid(text.indexOf(u'\n'));
}

// Prints "NAME VERSION" on the standard output, with exit status Ok.
int PrintVersion() {
    Print(stdout, ProgramName + u' ' + QCoreApplication::applicationVersion() + u'\n');
    return Ok;
}

// A usage error: one line naming it, one line on where help is.
int Usage(const QString& command, const QString& message) {
    // The message names the command too when there is one, as in "dovrane-stage render: ...", and
    // the help hint points at that command's --help.
    const QString who = command.isEmpty() ? ProgramName : ProgramName + u' ' + command;
    Print(stderr,
          QStringLiteral("%1: %2\nTry '%3 --help' for more information.\n").arg(who, message, who));
    // Failed is also the status of an unreadable file, as the top help says of exit status 2.
    return Failed;
}

// Bounds of --scale, --runs and --time-limit, checked in Render and Simulate, with the same
// numbers spelled out in their help and messages.
constexpr int MaxScale = 8;
constexpr int MaxRuns = 1000000;
constexpr double MinTimeLimit = 0.001;
constexpr double MaxTimeLimit = 1e7;

// The top help; %1 stands for the registry's players.
const QString TopDescription = QStringLiteral(
    "Check, render, format, export and simulate Dovrane stage files, and fit players\n"
    "to recorded games.\n"
    "\n"
    "Commands and their options:\n"
    "  check [--json] [--fail-on error|warning] FILE|FOLDER...\n"
    "      report what reading each file stores and leaves out, and bricks the\n"
    "      editor could not have placed; a folder's dovrane-set.json too\n"
    "  render FILE... -o, --output OUT [--grid] [--hardness] [--scale N] [--overwrite]\n"
    "         [--force]\n"
    "      write a PNG of each stage as the editor shows it\n"
    "  format [--check] [--diff] FILE...\n"
    "      rewrite each file in the editor's own form\n"
    "  export --format json|csv [--force] FILE...\n"
    "      print the bricks of each stage\n"
    "  simulate [--runs N] [--seed S] [--time-limit SECONDS] [--player PLAYER]\n"
    "           [--player-file PLAYER.json]... [--preset PRESET] [--ball-speed PX]\n"
    "           [--speed-up PERCENT] [--speed-cap TIMES] [--paddle-width PX]\n"
    "           [--balls N|unlimited] [--json] [--cache] [--check-targets] [--record DIR]\n"
    "           [--bricks CSV] [--heatmap PNG] [--chart PNG] [--overwrite] [--force]\n"
    "           FILE|FOLDER...\n"
    "      play each stage many times with a player (%1) and sum\n"
    "      up how it plays over all runs; a folder as a set, under its\n"
    "      dovrane-set.json, with its targets\n"
    "  fit -o, --output PLAYER.json [--name NAME] [--resamples N] [--seed S]\n"
    "      [--overwrite] RECORDING|FOLDER...\n"
    "      fit a player to recorded games and write it as a player file\n"
    "Every command also takes -h, --help and -v, --version.\n"
    "\n"
    "A FILE of - is the standard input, and render's -o - the standard output; a\n"
    "file whose name starts with - goes after --. render, export and simulate\n"
    "refuse a file that check finds an error in, or that is not a stage, unless\n"
    "--force. Messages about files read FILE:LINE:COLUMN: severity: message, or\n"
    "FILE: severity: message.\n"
    "\n"
    "'dovrane-stage COMMAND --help' describes a command. Exit status: 0 when all is\n"
    "well, 1 when check, format --check or format --diff found something, 2 for a\n"
    "usage error or a file that could not be read or written or was refused.");

// When an unknown option may be a file named with a leading '-': how to
// name it.
QString DashHint(const QString& command, const QStringList& args) {
    // Looks from the first argument after the program name up to "--" for something like
    // -stage.dat: longer than two characters, one leading dash, not two. The first one found is
    // named. "check -stage.dat" gives the hint "dovrane-stage check -- -stage.dat". Options such
    // as "-o" are too short to count.
    for (qsizetype i = 1; i < args.size() && args[i] != QLatin1String("--"); ++i)
        if (args[i].size() > 2 && args[i].startsWith(u'-') && !args[i].startsWith(u"--"))
            return QStringLiteral(" (a file whose name starts with '-' goes after '--': "
                                  "%1 %2 -- %3)")
                .arg(ProgramName, command, args[i]);
    return {};
}

// The parser of one command, which takes files and the given options.
// What a command takes after its options: stage files, unless told.
struct CommandInputs {
    // Stage files are the default, and fit passes its own three texts for recordings.
    QString help = QStringLiteral("Stage files; - is the standard input.");
    QString syntax = QStringLiteral("FILE...");
    QString none = QStringLiteral("no stage file given");
};

// Holds the command's name for its messages and its parser. Options must be added through parser()
// before parse(); values are read after parse() returns −1.
class CommandLine {
  public:
    using Inputs = CommandInputs;

    CommandLine(QString command, const QString& description, Inputs inputs = {})
        : command_(std::move(command)), inputs_(std::move(inputs)) {
        parser_.setApplicationDescription(description);
        parser_.addHelpOption();
        parser_.addVersionOption();
        parser_.addPositionalArgument(QStringLiteral("files"), inputs_.help, inputs_.syntax);
    }
    QCommandLineParser& parser() { return parser_; }

    // Parses args (the program name first). Returns -1 to go on, or the
    // exit status when there is nothing more to do (help, a usage error).
    int parse(const QStringList& args) {
        // QCommandLineParser fails on an unknown option, so the dash hint is added in case that
        // option was meant as a file.
        if (!parser_.parse(args))
            return Usage(command_, parser_.errorText() + DashHint(command_, args));
        // Help and version are answered before the files are checked, so "check --help" needs no
        // file.
        if (parser_.isSet(QStringLiteral("help")) || parser_.isSet(QStringLiteral("help-all"))) {
            Print(stdout,
                  HelpText(parser_, command_ + QStringLiteral(" [options] ") + inputs_.syntax));
            return Ok;
        }
        if (parser_.isSet(QStringLiteral("version")))
            return PrintVersion();
        // Each command can count on at least one file past this point.
        if (parser_.positionalArguments().isEmpty())
            return Usage(command_, inputs_.none);
        // The standard input is a single stream, so a second "-" among the files is refused.
        if (parser_.positionalArguments().count(StandardStream) > 1)
            return Usage(command_, QStringLiteral("the standard input (-) can be read only once"));
        return -1;
    }
    QStringList files() const { return parser_.positionalArguments(); }
    int usage(const QString& message) const { return Usage(command_, message); }

  private:
    QString command_;
    Inputs inputs_;
    QCommandLineParser parser_;
};

// Appended to the descriptions of export, render and simulate, which take --force.
const QString Strict =
    QStringLiteral("\nA file that check finds an error in, or that is not a stage, is refused\n"
                   "(exit status 2) unless --force.");

// what completes the sentence, for example "export it".
QCommandLineOption ForceOption(const QString& what) {
    return QCommandLineOption(
        QStringLiteral("force"),
        QStringLiteral("Take a file with errors or one that is not a stage as reading stores it, "
                       "and %1; its problems are printed as warnings.")
            .arg(what));
}

// Expands folders into their set file and stage files, then checks each file in the list. A set
// file goes to CheckSetFile and every other file to CheckFile.
int Check(const QStringList& args) {
    CommandLine cl(QStringLiteral("check"),
                   QStringLiteral("Reads each stage file as the editor's Open reads it and "
                                  "reports, as\nFILE:LINE:COLUMN: severity: message, what "
                                  "reading stores and leaves out\n(errors) and bricks the editor "
                                  "could not have placed (warnings); a file\nthat is not a stage "
                                  "at all is FILE: error: not a stage. Exit status 1\nwhen "
                                  "anything is reported, or with --fail-on error when an error "
                                  "is.\nA folder stands for its set: its dovrane-set.json, "
                                  "reported as\ndovrane-set.json:LINE:COLUMN: error: ... or "
                                  "dovrane-set.json: error: WHERE: ...,\nthen its .DAT files in "
                                  "the set's order; a file named dovrane-set.json is\nchecked "
                                  "as one."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON object per file, one per line."));
    const QCommandLineOption failOn(
        QStringLiteral("fail-on"),
        QStringLiteral("What gives exit status 1: error, or warning (any diagnostic; the "
                       "default)."),
        QStringLiteral("LEVEL"), QStringLiteral("warning"));
    cl.parser().addOptions({json, failOn});
    if (const int status = cl.parse(args); status >= 0)
        return status;
    // The value's position in the list gives the level: 0 is error, 1 is warning, and −1 is a
    // usage error.
    const QString level = cl.parser().value(failOn);
    const qsizetype fails =
        QStringList{QStringLiteral("error"), QStringLiteral("warning")}.indexOf(level);
    if (fails < 0)
        return cl.usage(QStringLiteral("--fail-on takes error or warning, not '%1'").arg(level));
    const FailOn fail = fails == 0 ? FailOn::Error : FailOn::Warning;
    const bool asJson = cl.parser().isSet(json);
    // A folder stands for its set: its set file, then its stage files in
    // the set's order; a set file named is checked as one.
    QStringList files;
    QHash<QString, StageSet> sets; // by the set file's path
    for (const QString& file : cl.files()) {
        const QFileInfo info(file);
        // "-" is never taken as a folder, even if a folder named "-" exists.
        const bool folder = file != StandardStream && info.isDir();
        // Anything that is neither a folder nor an existing file named SetFileName is checked as a
        // stage file.
        if (!folder && (info.fileName() != SetFileName || !info.exists())) {
            files << file;
            continue;
        }
        // A set file named on its own is read through its folder. Its stages are then dropped so
        // that only it is checked, and setFile is set to the path as given so that the callback
        // finds it under that name.
        StageSet set = ReadStageSet(folder ? file : info.path());
        if (!folder) {
            set.stages.clear();
            set.setFile = file;
        } else if (set.stages.isEmpty() && set.setFile.isEmpty()) {
            files << file; // a folder with neither is no set, but the file's error
            continue;
        }
        // The set file comes before its stages, which follow in the set's order through PathOf.
        // sets is keyed by the same path that goes into files, so the callback knows this entry is
        // a set file.
        if (!set.setFile.isEmpty())
            files << set.setFile;
        for (const QString& stage : set.stages)
            files << set.PathOf(stage);
        if (!set.setFile.isEmpty())
            sets.insert(set.setFile, std::move(set));
    }
    // sets is captured by reference and is not changed again while ForEachFile runs.
    return ForEachFile(files, [asJson, fail, &sets](const QString& f) {
        if (const auto set = sets.constFind(f); set != sets.cend())
            return CheckSetFile(*set, asJson, fail);
        return CheckFile(f, asJson, fail);
    });
}

int Format(const QStringList& args) {
    CommandLine cl(QStringLiteral("format"),
                   QStringLiteral("Rewrites each stage file in the form the editor saves, "
                                  "through the editor's\nsafe save. A file that is empty, that "
                                  "check finds an error in, or that is\nnot a stage is left as "
                                  "it is (exit status 2). FILE - reads the standard\ninput and "
                                  "writes the formatted stage to the standard output."));
    const QCommandLineOption check(
        QStringLiteral("check"),
        QStringLiteral(
            "Change nothing; list the files that are not in that form (exit status 1)."));
    const QCommandLineOption diff(
        QStringLiteral("diff"),
        QStringLiteral("Change nothing; print a unified diff of what would change (exit status "
                       "1 when there is one)."));
    cl.parser().addOptions({check, diff});
    if (const int status = cl.parse(args); status >= 0)
        return status;
    // --check and --diff go to FormatFile unchanged.
    FormatOptions options;
    options.check = cl.parser().isSet(check);
    options.diff = cl.parser().isSet(diff);
    return ForEachFile(cl.files(), [options](const QString& f) { return FormatFile(f, options); });
}

int Export(const QStringList& args) {
    CommandLine cl(QStringLiteral("export"),
                   QStringLiteral("Prints the bricks of each stage: JSON, one object per file "
                                  "and line, or CSV\nwith one header line.") +
                       Strict);
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("json or csv."),
                                    QStringLiteral("FORMAT"));
    const QCommandLineOption force = ForceOption(QStringLiteral("export it"));
    cl.parser().addOptions({format, force});
    if (const int status = cl.parse(args); status >= 0)
        return status;
    // --format has no default, so it must be given.
    if (!cl.parser().isSet(format))
        return cl.usage(QStringLiteral("--format json or --format csv is needed"));
    const QString name = cl.parser().value(format);
    const qsizetype chosen =
        QStringList{QStringLiteral("json"), QStringLiteral("csv")}.indexOf(name);
    if (chosen < 0)
        return cl.usage(QStringLiteral("unknown format '%1': json or csv").arg(name));
    const ExportFormat f = chosen == 0 ? ExportFormat::Json : ExportFormat::Csv;
    const bool forced = cl.parser().isSet(force);
    // The header is printed once before any file, so the rows of every file fall under one header.
    // It is printed even if every file is then refused.
    if (f == ExportFormat::Csv) {
        const QByteArray header = CsvHeader();
        std::fwrite(header.constData(), 1, static_cast<std::size_t>(header.size()), stdout);
    }
    return ForEachFile(cl.files(),
                       [f, forced](const QString& file) { return ExportFile(file, f, forced); });
}

int Render(const QStringList& args) {
    CommandLine cl(QStringLiteral("render"),
                   QStringLiteral("Writes a PNG of each stage as the editor's canvas shows it "
                                  "right after\nopening the file. With one file, -o names the "
                                  "PNG, a folder, or - for the\nstandard output; with several, a "
                                  "folder that gets NAME.png for each\nNAME.EXT. A device or a "
                                  "FIFO is written into; a regular file is replaced\nwhole or "
                                  "not at all, and only if it is a PNG, unless --overwrite.") +
                       Strict);
    const QCommandLineOption output(
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("The PNG file, the folder for the PNGs, or - for the standard output."),
        QStringLiteral("OUT"));
    const QCommandLineOption grid(QStringLiteral("grid"), QStringLiteral("Draw the grid lines."));
    const QCommandLineOption hardness(QStringLiteral("hardness"),
                                      QStringLiteral("Write each brick's hardness on it."));
    const QCommandLineOption scale(
        QStringLiteral("scale"),
        QStringLiteral("Enlarge by a whole factor from 1 to %1, pixels as blocks.").arg(MaxScale),
        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption overwrite(
        QStringLiteral("overwrite"),
        QStringLiteral("Replace an output file that is not a PNG (never an input file)."));
    const QCommandLineOption force = ForceOption(QStringLiteral("render it"));
    cl.parser().addOptions({output, grid, hardness, scale, overwrite, force});
    if (const int status = cl.parse(args); status >= 0)
        return status;

    bool isNumber = false;
    // --scale defaults to "1", so a missing value still parses.
    const int factor = cl.parser().value(scale).toInt(&isNumber);
    if (!isNumber || factor < 1 || factor > MaxScale)
        return cl.usage(QStringLiteral("--scale takes a whole number from 1 to %1, not '%2'")
                            .arg(MaxScale)
                            .arg(cl.parser().value(scale)));
    if (!cl.parser().isSet(output))
        return cl.usage(QStringLiteral("-o OUT is needed: the PNG file, a folder or -"));
    const QString out = cl.parser().value(output);
    const QStringList files = cl.files();
    const bool toStandardOutput = out == StandardStream;
    // OUT counts as a folder only when a folder by that name already exists.
    const bool toFolder = !toStandardOutput && QFileInfo(out).isDir();
    // One file can go anywhere. Several need an existing folder. The standard input has no name to
    // build NAME.png from, so it cannot go into a folder.
    if (toStandardOutput && files.size() > 1)
        return cl.usage(QStringLiteral("-o - (the standard output) takes one stage file"));
    if (files.size() > 1 && !toFolder)
        return cl.usage(
            QStringLiteral("with several files, -o must name an existing folder: '%1'").arg(out));
    if (toFolder && files.contains(StandardStream))
        return cl.usage(QStringLiteral("the picture of the standard input needs -o FILE or -o -"));

    // Every output is named before anything is written, and no two files
    // and no input may share one.
    QHash<QString, QString> outputs; // absolute output path -> the stage file
    QStringList targets;
    for (const QString& file : files) {
        // In a folder each file gets PngName(file); otherwise every file targets OUT, and there is
        // only one file then.
        const QString target = toFolder ? QDir(out).filePath(PngName(file)) : out;
        targets << target;
        if (toStandardOutput)
            continue;
        // The key is the cleaned absolute path, so a/../x.png and x.png collide. Two stages in
        // different folders with the same name would both map to the same PNG in OUT, and that is
        // refused before anything is written.
        const QString key = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
        if (const auto other = outputs.constFind(key); other != outputs.cend())
            return cl.usage(QStringLiteral("'%1' and '%2' would both be written to '%3'")
                                .arg(*other, file, target));
        outputs.insert(key, file);
    }
    // canonicalFilePath is empty for a path that does not exist, so only outputs already there are
    // collected, under their real paths through any links. An input whose real path is one of them
    // is refused. render x.dat -o x.dat is an example.
    QSet<QString> existing; // the outputs that are there already, by their real path
    for (const QString& target : targets)
        if (const QString real = QFileInfo(target).canonicalFilePath(); !real.isEmpty())
            existing.insert(real);
    for (const QString& file : files)
        if (file != StandardStream && existing.contains(QFileInfo(file).canonicalFilePath()))
            return cl.usage(QStringLiteral("'%1' would be overwritten by a picture").arg(file));

    // Each PNG ends with a sync to disk, which waits on the disk and not on
    // a processor: twice as many threads keep every processor encoding.
    QThreadPool::globalInstance()->setMaxThreadCount(2 * QThread::idealThreadCount());

    RenderOptions options;
    options.grid = cl.parser().isSet(grid);
    options.hardness = cl.parser().isSet(hardness);
    const bool replaceAny = cl.parser().isSet(overwrite);
    const bool forced = cl.parser().isSet(force);
    // A file named twice already failed the collision check above, so each file maps to one
    // target.
    QHash<QString, QString> targetOf;
    for (qsizetype i = 0; i < files.size(); ++i)
        targetOf.insert(files[i], targets[i]);
    return ForEachFile(files, [&](const QString& file) {
        return RenderFile(file, RenderTarget{targetOf.value(file), replaceAny}, options, factor,
                          forced);
    });
}

// Reads a number option; false when it is not a number.
bool NumberOf(const QCommandLineParser& parser, const QCommandLineOption& option, double& value) {
    // value is left as it was when the text is not a number.
    bool ok = false;
    const double v = parser.value(option).toDouble(&ok);
    if (ok)
        value = v;
    return ok;
}

// --player's help: each player of the registry with what it is.
QString PlayerHelp() {
    // Lists each registered player as "key (summary)", with "the default: " added before the
    // summary of DefaultPlayerKey.
    QStringList players;
    for (const PlayerRegistry::Entry& e : Players().All())
        players << QStringLiteral("%1 (%2%3)")
                       .arg(QString::fromStdString(e->key),
                            e->key == DefaultPlayerKey ? QStringLiteral("the default: ")
                                                       : QString(),
                            QString::fromStdString(e->summary));
    return QStringLiteral("Who plays: %1.").arg(players.join(QStringLiteral(", ")));
}

int Fit(const QStringList& args) {
    CommandLine cl(
        QStringLiteral("fit"),
        QStringLiteral(
            "Fits a player to recorded games (the play window's recordings in\n"
            "~/.local/state/dovrane/plays/, or simulate --record's) from what follows each\n"
            "change of the ball's course: when the paddle starts towards where the ball\n"
            "will land, where it is when the ball arrives, where on the paddle the ball is\n"
            "taken. Prints each parameter with its 90 % interval (a bootstrap over the\n"
            "games), or that the recordings hold too few events for it, how many and how\n"
            "many it needs: such a parameter keeps the casual player's value. Writes the\n"
            "player as a player file (JSON) for simulate --player-file. A folder stands\n"
            "for its .play files. A recording that is not one is refused with\n"
            "FILE:LINE: error: and left out (exit status 2)."),
        {QStringLiteral("Recordings, or folders of them."), QStringLiteral("RECORDING|FOLDER..."),
         QStringLiteral("no recording given")});
    const QCommandLineOption output(
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("The player file to write, or - for the standard output."),
        QStringLiteral("PLAYER.json"));
    const QCommandLineOption name(
        QStringLiteral("name"),
        QStringLiteral("The player's name: 1 to 32 lower-case letters, digits and '-', starting "
                       "with a letter (default: from the output file's name)."),
        QStringLiteral("NAME"));
    const QCommandLineOption resamples(
        QStringLiteral("resamples"),
        QStringLiteral("Bootstrap resamples for the intervals, 0 to 10000 (default 200)."),
        QStringLiteral("N"), QStringLiteral("200"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("The seed of the resamples, 0 to 2^64 - 1."),
                                  QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption overwrite(
        QStringLiteral("overwrite"),
        QStringLiteral("Replace an output file that is not a player file."));
    cl.parser().addOptions({output, name, resamples, seed, overwrite});
    if (const int status = cl.parse(args); status >= 0)
        return status;
    const QCommandLineParser& p = cl.parser();
    FitRequest request;
    // -o has no default: without it there would be nowhere to write the player.
    if (!p.isSet(output))
        return cl.usage(QStringLiteral("-o PLAYER.json is needed: the player file, or -"));
    request.output = p.value(output);
    request.overwrite = p.isSet(overwrite);
    request.name = p.value(name);
    // The name is checked only when it is given. Otherwise request.name stays empty, and the help
    // says the output file's name gives it.
    if (p.isSet(name) && !IsPlayerName(request.name))
        return cl.usage(QStringLiteral("--name takes 1 to 32 lower-case letters, digits and '-', "
                                       "starting with a letter, not '%1'")
                            .arg(request.name));
    bool ok = false;
    request.resamples = p.value(resamples).toInt(&ok);
    if (!ok || request.resamples < 0 || request.resamples > 10000)
        return cl.usage(QStringLiteral("--resamples takes a whole number from 0 to 10000, not '%1'")
                            .arg(p.value(resamples)));
    // toULongLong covers the whole 0 to 2^64 − 1 range of the seed.
    request.seed = p.value(seed).toULongLong(&ok);
    if (!ok)
        return cl.usage(QStringLiteral("--seed takes a whole number from 0 to 2^64 - 1, not '%1'")
                            .arg(p.value(seed)));
    if (request.output != StandardStream && QFileInfo(request.output).isDir())
        return cl.usage(QStringLiteral("-o takes a file, not the folder '%1'").arg(request.output));
    // The standard input is refused as a recording, and so is any input that resolves to the same
    // file as the output.
    for (const QString& input : cl.files())
        if (input == StandardStream)
            return cl.usage(
                QStringLiteral("recordings are read from files, not the standard input"));
        else if (QFileInfo(input).canonicalFilePath() ==
                 QFileInfo(request.output).canonicalFilePath())
            return cl.usage(
                QStringLiteral("'%1' would be overwritten by the player file").arg(input));
    return FitRecordings(cl.files(), request);
}

// Checks every option, sorts the inputs into groups (each folder a set, runs of plain files
// between them), and checks the output names against each other and the inputs. It then plays each
// group for each player and finally writes --bricks, --heatmap and --chart from the stages kept.
int Simulate(const QStringList& args) {
    CommandLine cl(
        QStringLiteral("simulate"),
        QStringLiteral(
            "Plays each stage N times with a player, each run until the stage is cleared,\n"
            "the balls run out (game over) or the time limit of game time passes, at full\n"
            "speed on all processors, and prints over all runs: the share that cleared,\n"
            "the shares that ended in game over and at the time limit, the 10 %, median\n"
            "and 90 % time to clear (\"> LIMIT\" where it falls on runs that did not\n"
            "clear) and the median of the runs that cleared, the balls lost per minute,\n"
            "the share of the hardness removed and the median time spent on the last\n"
            "tenth of it. The same seed gives the same figures. Several stages give one\n"
            "row each under one heading. A stage with nothing to play is an error.\n"
            "\n"
            "A folder is a set: its .DAT files in natural order (stage2 before stage10),\n"
            "or in the order of its dovrane-set.json, played under that file's rules\n"
            "(each rule option given replaces one of them) with the games of the\n"
            "editor's difficulty window (200 runs from seed 1, unless --runs or --seed).\n"
            "Each stage's row is followed by its targets and the rising rule and whether\n"
            "they hold; the players they name are played too. A missed target is a\n"
            "warning, or with --check-targets an error and exit status 1. A set file\n"
            "with an error is refused (exit status 2).") +
            Strict);
    const QCommandLineOption runs(QStringLiteral("runs"),
                                  QStringLiteral("Runs per stage, 1 to %1.").arg(MaxRuns),
                                  QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("The seed of the games, 0 to 2^64 - 1."),
                                  QStringLiteral("S"), QStringLiteral("0"));
    const QCommandLineOption limit(
        QStringLiteral("time-limit"),
        QStringLiteral("Game time per run, in seconds, from 0.001 to 10000000 (default 7200)."),
        QStringLiteral("SECONDS"), QStringLiteral("7200"));
    const QCommandLineOption player(QStringLiteral("player"), PlayerHelp(),
                                    QStringLiteral("PLAYER"), QString::fromUtf8(DefaultPlayerKey));
    const QCommandLineOption preset(
        QStringLiteral("preset"),
        QStringLiteral("The rules of play: easy (240 px/s, paddle 80 px, 5 balls), normal (the "
                       "default: 300 px/s, paddle 60 px, 3 balls) or hard (360 px/s, paddle 48 "
                       "px, +2 % per paddle contact up to 1.5 times, 3 balls)."),
        QStringLiteral("PRESET"), QStringLiteral("normal"));
    const QCommandLineOption ballSpeed(
        QStringLiteral("ball-speed"),
        QStringLiteral("The ball's speed at launch, %1 to %2 px/s, in place of the preset's.")
            .arg(MinBallSpeed)
            .arg(MaxBallSpeed),
        QStringLiteral("PX"));
    const QCommandLineOption speedUp(
        QStringLiteral("speed-up"),
        QStringLiteral("Percent faster per paddle contact, 0 to %1, in place of the preset's.")
            .arg(100 * MaxSpeedUp),
        QStringLiteral("PERCENT"));
    const QCommandLineOption speedCap(
        QStringLiteral("speed-cap"),
        QStringLiteral("How many times the launch speed the speed-up goes up to, %1 to %2, in "
                       "place of the preset's (1.5 for hard, else 1).")
            .arg(MinSpeedCap)
            .arg(MaxSpeedCap),
        QStringLiteral("TIMES"));
    const QCommandLineOption paddleWidth(
        QStringLiteral("paddle-width"),
        QStringLiteral("The paddle's width, %1 to %2 px, in place of the preset's.")
            .arg(MinPaddleWidth)
            .arg(MaxPaddleWidth),
        QStringLiteral("PX"));
    const QCommandLineOption balls(
        QStringLiteral("balls"),
        QStringLiteral("Balls per game, 1 to %1, or unlimited, in place of the preset's: when "
                       "the last one falls the run is over.")
            .arg(MaxBalls),
        QStringLiteral("N|unlimited"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON object per file, one per line."));
    const QCommandLineOption cache(
        QStringLiteral("cache"),
        QStringLiteral("Take a stage's figures from the cache of figures that the editor keeps "
                       "($XDG_CACHE_HOME/dovrane, or ~/.cache/dovrane) when the same games were "
                       "played before, and keep new ones there."));
    const QCommandLineOption bricks(
        QStringLiteral("bricks"),
        QStringLiteral("Write a CSV file with one row per brick: file, slot, column, row, "
                       "hardness, share of runs in which it fell, median game time until it "
                       "fell (empty where that is beyond the limit)."),
        QStringLiteral("CSV"));
    const QCommandLineOption heatmap(
        QStringLiteral("heatmap"),
        QStringLiteral("Write a PNG of each stage as the editor draws it, one below the other, "
                       "each brick tinted by how late it falls, a legend below."),
        QStringLiteral("PNG"));
    const QCommandLineOption chart(
        QStringLiteral("chart"),
        QStringLiteral("Write a PNG of the median time to clear with the 10-90 % band, one "
                       "point per stage in order."),
        QStringLiteral("PNG"));
    const QCommandLineOption overwrite(
        QStringLiteral("overwrite"),
        QStringLiteral("Replace an output file that is not a PNG (--heatmap, --chart) or a CSV "
                       "of this command (--bricks); never an input file."));
    const QCommandLineOption playerFile(
        QStringLiteral("player-file"),
        QStringLiteral("Play with the player of a player file (written by fit) too, or instead "
                       "of --player when that is not given; give it once per file: each player "
                       "gets a row of its own."),
        QStringLiteral("PLAYER.json"));
    const QCommandLineOption record(
        QStringLiteral("record"),
        QStringLiteral("Write every game played as a recording, one file per game, "
                       "DIR/STAGE-PLAYER-RUN.play, in the format of the editor's recorded plays; "
                       "the folder is made if it is not there."),
        QStringLiteral("DIR"));
    const QCommandLineOption force = ForceOption(QStringLiteral("play it"));
    const QCommandLineOption checkTargets(
        QStringLiteral("check-targets"),
        QStringLiteral("Exit with status 1 when a stage of a folder's set misses a target of its "
                       "dovrane-set.json, or breaks its rising rule (errors, not warnings)."));
    cl.parser().addOptions({runs, seed, limit, player, playerFile, preset, ballSpeed, speedUp,
                            speedCap, paddleWidth, balls, json, cache, checkTargets, record,
                            bricks, heatmap, chart, overwrite, force});
    if (const int status = cl.parse(args); status >= 0)
        return status;
    const QCommandLineParser& p = cl.parser();

    SimulationOptions options;
    bool ok = false;
    // Each value is checked before anything is played. A bad one is a usage error naming what the
    // option takes.
    options.runs = p.value(runs).toInt(&ok);
    if (!ok || options.runs < 1 || options.runs > MaxRuns)
        return cl.usage(QStringLiteral("--runs takes a whole number from 1 to %1, not '%2'")
                            .arg(MaxRuns)
                            .arg(p.value(runs)));
    options.seed = p.value(seed).toULongLong(&ok);
    if (!ok)
        return cl.usage(QStringLiteral("--seed takes a whole number from 0 to 2^64 - 1, not '%1'")
                            .arg(p.value(seed)));
    options.timeLimitSeconds = p.value(limit).toDouble(&ok);
    // The negated comparison also refuses NaN, for which every comparison is false.
    if (!ok || !(options.timeLimitSeconds >= MinTimeLimit) ||
        options.timeLimitSeconds > MaxTimeLimit)
        return cl.usage(QStringLiteral("--time-limit takes seconds from 0.001 to 10000000, "
                                       "not '%1'")
                            .arg(p.value(limit)));
    // Who plays: --player, and the player of each --player-file.
    std::vector<PlayerRecord> players;
    // The registry's player plays when --player is given or when no --player-file is. So
    // --player-file alone takes the default's place, and with both the registry's player comes
    // first.
    if (p.isSet(player) || !p.isSet(playerFile)) {
        const PlayerRegistry::Entry who = Players().Find(p.value(player).toStdString());
        if (!who)
            return cl.usage(QStringLiteral("--player takes %1, not '%2'")
                                .arg(QString::fromStdString(Players().Keys()), p.value(player)));
        players.push_back(*who);
    }
    for (const QString& file : p.values(playerFile)) {
        QByteArray message;
        const std::optional<PlayerRecord> read = ReadPlayer(file, message);
        if (!read) {
            Print(stderr, QString::fromUtf8(message));
            return Failed;
        }
        // Each file's player is added to the registry. A non-empty reason from Add becomes a usage
        // error naming the file.
        if (const std::string why = Players().Add(*read); !why.empty())
            return cl.usage(QStringLiteral("%1: %2; give the player file another \"name\"")
                                .arg(file, QString::fromStdString(why)));
        players.push_back(*read);
    }
    // players cannot be empty here: either the registry's player was pushed, or at least one
    // --player-file was read and pushed.
    options.player = players.front();
    const bool severalPlayers = players.size() > 1;
    const std::optional<GamePreset> rules = PresetFromName(p.value(preset).toStdString());
    if (!rules)
        return cl.usage(
            QStringLiteral("--preset takes easy, normal or hard, not '%1'").arg(p.value(preset)));
    // The plain files play under the preset even when --preset is absent, where it is normal. The
    // request records the preset only when it was given, so a set keeps its own preset otherwise.
    options.settings = PresetSettings(*rules);
    // What was given, field by field, to be laid over a set's own rules.
    SetRequest request;
    if (p.isSet(preset))
        request.rules.preset = *rules;
    // Runs and seed go into the request only when given, so a set keeps the difficulty window's
    // 200 runs from seed 1. The time limit always goes in, 7200 s if it was not given.
    if (p.isSet(runs))
        request.runs = options.runs;
    if (p.isSet(seed))
        request.seed = options.seed;
    request.timeLimitSeconds = options.timeLimitSeconds;
    request.player = options.player;
    // Each setting given replaces the preset's; the first one out of range
    // is named with the range it takes.
    const std::pair<const QCommandLineOption*, double GameSettings::*> settings[] = {
        {&ballSpeed, &GameSettings::ballSpeed},
        {&speedUp, &GameSettings::speedUp},
        {&speedCap, &GameSettings::speedCap},
        {&paddleWidth, &GameSettings::paddleWidth}};
    for (const auto& [option, field] : settings) {
        if (!p.isSet(*option))
            continue;
        double value = 0;
        const bool isNumber = NumberOf(p, *option, value);
        // The percent is stored as a fraction: --speed-up 5 gives 0.05. When the text is not a
        // number, value stays 0 and the check below reports the option anyway.
        options.settings.*field = option == &speedUp ? value / 100 : value;
        (option == &ballSpeed  ? request.rules.ballSpeed
         : option == &speedUp  ? request.rules.speedUp
         : option == &speedCap ? request.rules.speedCap
                               : request.rules.paddleWidth) = options.settings.*field;
        // The whole settings are checked after each option is set, so the first option in the
        // table that goes out of range is the one named. Speed-up gets its message here in
        // percent, because SettingsProblem's text would state the fraction.
        const std::string problem = SettingsProblem(options.settings);
        if (!isNumber || !problem.empty()) {
            const QString range =
                option == &speedUp
                    ? QStringLiteral("the speed-up per paddle contact must be from 0 to %1 "
                                     "percent")
                          .arg(100 * MaxSpeedUp)
                    : QString::fromStdString(problem);
            return cl.usage(QStringLiteral("--%1: %2, not '%3'")
                                .arg(option->names().constFirst(), range, p.value(*option)));
        }
    }
    if (p.isSet(balls)) {
        // "0" is no number of balls: unlimited is spelt out.
        const QString given = p.value(balls);
        bool number = false;
        const int n = given.toInt(&number);
        // "unlimited" maps to UnlimitedBalls and a whole number of at least 1 is kept. Anything
        // else becomes −1 and goes through the same SettingsProblem check.
        options.settings.balls = given == QLatin1String("unlimited") ? UnlimitedBalls
                                 : number && n >= 1                  ? n
                                                                     : -1;
        if (!SettingsProblem(options.settings).empty())
            return cl.usage(
                QStringLiteral("--balls takes a whole number from 1 to %1 or unlimited, "
                               "not '%2'")
                    .arg(MaxBalls)
                    .arg(given));
        request.rules.balls = options.settings.balls;
    }

    // Each folder is a set, played under its own rules with the options in
    // place of them; the files named between folders play together under
    // the options' rules.
    struct Group {
        QStringList files;
        std::optional<StageSet> set;
    };
    std::vector<Group> groups;
    QStringList files;
    for (const QString& file : cl.files()) {
        if (file != StandardStream && QFileInfo(file).isDir()) {
            StageSet set = ReadStageSet(file);
            // An empty folder is refused only when its set is not broken. A broken set goes on so
            // that SimulateSet can report it.
            if (set.stages.isEmpty() && !set.Broken())
                return cl.usage(QStringLiteral("no .DAT file in the folder '%1'").arg(file));
            Group group;
            for (const QString& stage : set.stages)
                group.files << set.PathOf(stage);
            group.set = std::move(set);
            // files collects every stage of every group so that the outputs can be checked against
            // all of them.
            files += group.files;
            groups.push_back(std::move(group));
        } else {
            if (groups.empty() || groups.back().set)
                groups.emplace_back();
            groups.back().files << file;
            files << file;
        }
    }
    // A speed-up given needs a cap above 1, from the options or the set.
    for (const Group& group : groups) {
        // Each group is checked under the rules it will be played with: the set's rules with the
        // request laid over them, or the options' own. The check applies only when --speed-up was
        // given.
        const GameSettings played = group.set ? SetSettings(*group.set, request) : options.settings;
        if (request.rules.speedUp && played.speedUp > 0 && played.speedCap <= 1)
            return cl.usage(QStringLiteral("--speed-up has no effect with a speed cap of 1: give "
                                           "--speed-cap too"));
    }

    // The outputs: named apart from each other and from every input.
    const std::pair<const QCommandLineOption*, QString> outputs[] = {
        {&bricks, p.value(bricks)}, {&heatmap, p.value(heatmap)}, {&chart, p.value(chart)}};
    // Only inputs that exist have a real path. The others cannot clash.
    QSet<QString> inputs;
    for (const QString& file : files)
        if (const QString real = QFileInfo(file).canonicalFilePath(); !real.isEmpty())
            inputs.insert(real);
    QHash<QString, QString> taken;
    for (const auto& [option, out] : outputs) {
        if (!p.isSet(*option))
            continue;
        // The message names the option as typed, such as --heatmap.
        const QString name = QStringLiteral("--") + option->names().constFirst();
        if (out == StandardStream)
            return cl.usage(QStringLiteral("%1 takes a file, not the standard output").arg(name));
        if (QFileInfo(out).isDir())
            return cl.usage(QStringLiteral("%1 takes a file, not the folder '%2'").arg(name, out));
        if (inputs.contains(QFileInfo(out).canonicalFilePath()))
            return cl.usage(QStringLiteral("'%1' would be overwritten by %2").arg(out, name));
        // As in render, the cleaned absolute path is the key, so two outputs that name the same
        // file in different ways are still refused.
        const QString key = QDir::cleanPath(QFileInfo(out).absoluteFilePath());
        if (taken.contains(key))
            return cl.usage(
                QStringLiteral("%1 and %2 would both write '%3'").arg(taken.value(key), name, out));
        taken.insert(key, name);
    }
    // Per-brick figures are gathered only when --bricks or --heatmap will use them. The chart
    // needs only each stage's result, but still needs the stages kept.
    options.brickFigures = p.isSet(bricks) || p.isSet(heatmap);
    const bool keep = options.brickFigures || p.isSet(chart);
    // kept holds one list of stages, and with several players it would mix their games in one
    // picture.
    if (keep && severalPlayers)
        return cl.usage(QStringLiteral("--bricks, --heatmap and --chart draw the games of one "
                                       "player, not of several"));
    std::optional<RecordingWriter> recordings;
    if (p.isSet(record)) {
        if (p.isSet(cache))
            return cl.usage(QStringLiteral("--record plays every game, so it takes no figures "
                                           "from --cache"));
        // mkpath makes any missing parent folders too, and returns false when the folder cannot be
        // made.
        if (!QDir().mkpath(p.value(record)))
            return cl.usage(
                QStringLiteral("--record: the folder '%1' cannot be made").arg(p.value(record)));
        recordings.emplace(p.value(record));
    }

    const bool asJson = p.isSet(json);
    const bool forced = p.isSet(force);
    // A cache that reports a problem is dropped with a warning, and simulate then plays without
    // it.
    std::optional<FigureCache> figures;
    if (p.isSet(cache)) {
        figures.emplace(FigureCache::DefaultFolder());
        if (const std::string problem = figures->Problem(); !problem.empty()) {
            Print(stderr, QString::fromUtf8(Shown(QString::fromStdString(figures->Folder()))) +
                              QStringLiteral(": warning: not used as the cache of figures: ") +
                              QString::fromStdString(problem) + u'\n');
            figures.reset();
        }
    }
    request.json = asJson;
    request.force = forced;
    request.checkTargets = p.isSet(checkTargets);
    request.cache = figures ? &*figures : nullptr;
    request.recordings = recordings ? &*recordings : nullptr;
    std::vector<SimulatedStage> kept;
    // With several players, one row per stage and player, named by both.
    const auto rowName = [severalPlayers](const QString& file, const PlayerRecord& who) {
        return severalPlayers ? Shown(file) + ' ' + QByteArray::fromStdString(who.key)
                              : QByteArray();
    };
    int status = Ok;
    for (const Group& group : groups) {
        if (group.set) {
            // A set is played once for each player, each its own table.
            for (const PlayerRecord& who : players) {
                request.player = who;
                // Statuses are merged by maximum, so the highest one reached over all groups and
                // players is returned.
                status = std::max(status, SimulateSet(*group.set, request, keep ? &kept : nullptr));
            }
            continue;
        }
        // Several stages or players in text: one row each under one heading.
        int rowNameWidth = 0;
        // The heading is printed only for text with more than one file or player. The width is the
        // longest row name plus one column.
        if (!asJson && (group.files.size() > 1 || severalPlayers)) {
            for (const QString& file : group.files)
                for (const PlayerRecord& who : players)
                    rowNameWidth =
                        std::max(rowNameWidth,
                                 static_cast<int>(std::max(Shown(file).size(),
                                                           rowName(file, who).size())) +
                                     1);
            Print(stdout,
                  QString::fromUtf8(SimulationTableHeading(options, rowNameWidth, severalPlayers)));
            // Flushed so the heading is out before any row is played and printed.
            std::fflush(stdout);
        }
        // Each stage uses all processors by itself: the files go one after
        // the other.
        for (const PlayerRecord& who : players) {
            options.player = who;
            status = std::max(status, ForEachFile(
                                          group.files,
                                          [&](const QString& f) {
                                              // A copy per file, so that the recording target
                                              // chosen for this file and player does not reach the
                                              // next file.
                                              SimulationOptions o = options;
                                              if (recordings)
                                                  o.recorded = recordings->For(f, who.key);
                                              return SimulateFile(f, o, asJson, forced,
                                                                  keep ? &kept : nullptr,
                                                                  rowNameWidth, request.cache,
                                                                  rowName(f, who));
                                          },
                                          Files::InTurn));
        }
    }
    // A failed recording is reported once, at the end, and turns the status into Failed even if
    // every stage played.
    if (recordings && !recordings->Failure().isEmpty()) {
        Print(stderr, QString::fromUtf8(recordings->Failure()));
        status = Failed;
    }
    // No stage played: there is nothing to draw, and the outputs stay as
    // they are.
    if (!keep || kept.empty())
        return status;
    const bool replaceAny = p.isSet(overwrite);
    // ours is the start that marks a file this command may replace without --overwrite: the PNG
    // signature, or the CSV header line. Each write's messages go to the standard error, and its
    // status joins the others.
    auto write = [&](const QString& out, const QByteArray& bytes, const QByteArray& ours,
                     const char* what) {
        const FileResult r = WriteOutput(RenderTarget{out, replaceAny}, bytes, ours, what);
        Print(stderr, QString::fromUtf8(r.err));
        status = std::max(status, r.status);
    };
    // Encoded in memory, so that WriteOutput is given the whole file at once.
    auto png = [](const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
            throw std::runtime_error("the PNG could not be encoded");
        return bytes;
    };
    if (p.isSet(bricks)) {
        const QByteArray csv = BrickCsv(kept);
        // The header line, up to and including its newline, marks a CSV of this command.
        write(p.value(bricks), csv, csv.left(csv.indexOf('\n') + 1), "a CSV file of simulate");
    }
    if (p.isSet(heatmap))
        write(p.value(heatmap), png(Heatmap(kept)), PngSignature, "a PNG");
    if (p.isSet(chart))
        write(p.value(chart), png(DifficultyChart(kept)), PngSignature, "a PNG");
    return status;
}

} // namespace

int main(int argc, char* argv[]) {
    // A file size limit makes a write fail with EFBIG, which is reported,
    // instead of ending the program half-way.
    std::signal(SIGXFSZ, SIG_IGN);

    // simulate's pictures hold text, which needs the fonts of a
    // QGuiApplication; the offscreen platform needs no display.
    bool drawsText = false;
    // A prefix match, so --heatmap=x.png counts too, as does either option anywhere in the
    // arguments, even after --.
    for (int i = 1; i < argc; ++i)
        drawsText = drawsText || std::strncmp(argv[i], "--heatmap", 9) == 0 ||
                    std::strncmp(argv[i], "--chart", 7) == 0;
    // A platform set in the environment is kept.
    if (drawsText && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Starting the platform without a runtime folder warns that it picks one,
    // which says nothing about the stages: only that warning is left out.
    static QtMessageHandler previous = nullptr;
    // A lambda passed as a function pointer cannot capture, so the previous handler is kept in a
    // static the lambda can reach. Every message except that warning goes on to it.
    previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (!message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
                if (previous)
                    previous(type, context, message);
        });
    // Only one of the two is created, before any other Qt use, and it lives until main returns.
    const std::unique_ptr<QCoreApplication> app =
        drawsText ? std::make_unique<QGuiApplication>(argc, argv)
                  : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(ProgramName);
    QCoreApplication::setApplicationVersion(QStringLiteral(DOVRANE_VERSION));

    QCommandLineParser top;
    // %1 gets the registry's player keys.
    top.setApplicationDescription(TopDescription.arg(QString::fromStdString(Players().Keys())));
    const QCommandLineOption help = top.addHelpOption();
    const QCommandLineOption version = top.addVersionOption();
    top.addPositionalArgument(QStringLiteral("command"),
                              QStringLiteral("check, render, format, export, simulate or fit."),
                              QStringLiteral("COMMAND [options] FILE..."));
    // Everything from the command on belongs to the command.
    top.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QStringList args = QCoreApplication::arguments();
    if (!top.parse(args))
        return Usage({}, top.errorText());
    const QStringList rest = top.positionalArguments();
    // --version is answered first, even when a command follows it.
    if (top.isSet(version))
        return PrintVersion();
    if (rest.isEmpty()) {
        if (top.isSet(help) || top.isSet(QStringLiteral("help-all"))) {
            Print(stdout, HelpText(top, QStringLiteral("COMMAND [options] FILE...")));
            return Ok;
        }
        return Usage({}, QStringLiteral("no command given: check, render, format, export, "
                                        "simulate or fit"));
    }
    // The command's arguments are the program name, then --help if the top level was given it,
    // then everything after the command. "dovrane-stage --help check" gives check [program,
    // --help].
    const QString command = rest.first();
    // "dovrane-stage --help check" asks for the command's help.
    QStringList commandArgs{args.first()};
    if (top.isSet(help))
        commandArgs << QStringLiteral("--help");
    commandArgs += rest.mid(1);
    if (command == QLatin1String("check"))
        return Check(commandArgs);
    if (command == QLatin1String("render"))
        return Render(commandArgs);
    if (command == QLatin1String("format"))
        return Format(commandArgs);
    if (command == QLatin1String("export"))
        return Export(commandArgs);
    if (command == QLatin1String("simulate"))
        return Simulate(commandArgs);
    if (command == QLatin1String("fit"))
        return Fit(commandArgs);
    // Any other word is a usage error naming the commands there are.
    return Usage({}, QStringLiteral("unknown command '%1': check, render, format, export, "
                                    "simulate or fit")
                         .arg(command));
}
