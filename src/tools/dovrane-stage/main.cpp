// dovrane-stage: check, render, format, export and simulate stage files from
// the command line. A QCoreApplication: it needs no display.
#include "Commands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <cstdio>

using namespace dovrane;
using namespace dovrane::stage;

namespace {

void Print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

// Qt's help text with a usage line that names the program as it is known,
// not by the path it was started with.
QString HelpText(const QCommandLineParser& parser, const QString& usage) {
    const QString text = parser.helpText();
    return QStringLiteral("Usage: ") + ProgramName + u' ' + usage + text.mid(text.indexOf(u'\n'));
}

// A usage error: one line naming it, one line on where help is.
int Usage(const QString& command, const QString& message) {
    const QString who = command.isEmpty() ? ProgramName : ProgramName + u' ' + command;
    Print(stderr,
          QStringLiteral("%1: %2\nTry '%3 --help' for more information.\n").arg(who, message, who));
    return Failed;
}

constexpr int MaxScale = 8;

const QString TopDescription = QStringLiteral(
    "Check, render, format and export Dovrane stage files.\n"
    "\n"
    "Commands:\n"
    "  check FILE...                  report what reading each file stores and leaves\n"
    "                                 out, and bricks the editor could not have placed\n"
    "  render FILE... -o OUT          write a PNG of each stage as the editor shows it\n"
    "  format FILE...                 rewrite each file in the editor's own form\n"
    "  export --format json|csv FILE...  print the bricks of each stage\n"
    "  simulate FILE... [--runs N] [--seed S]\n"
    "                                 play each stage in auto play many times and sum\n"
    "                                 up how it plays\n"
    "\n"
    "'dovrane-stage COMMAND --help' describes a command. Exit status: 0 when all is\n"
    "well, 1 when check or format --check found something, 2 for a usage error or a\n"
    "file that could not be read or written.");

// The parser of one command, which takes files and the given options.
class CommandLine {
  public:
    CommandLine(QString command, const QString& description) : command_(std::move(command)) {
        parser_.setApplicationDescription(description);
        parser_.addHelpOption();
        parser_.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Stage files."),
                                      QStringLiteral("FILE..."));
    }
    QCommandLineParser& parser() { return parser_; }

    // Parses args (the program name first). Returns -1 to go on, or the
    // exit status when there is nothing more to do (help, a usage error).
    int parse(const QStringList& args) {
        if (!parser_.parse(args))
            return Usage(command_, parser_.errorText());
        if (parser_.isSet(QStringLiteral("help")) || parser_.isSet(QStringLiteral("help-all"))) {
            Print(stdout, HelpText(parser_, command_ + QStringLiteral(" [options] FILE...")));
            return Ok;
        }
        if (parser_.positionalArguments().isEmpty())
            return Usage(command_, QStringLiteral("no stage file given"));
        return -1;
    }
    QStringList files() const { return parser_.positionalArguments(); }
    int usage(const QString& message) const { return Usage(command_, message); }

  private:
    QString command_;
    QCommandLineParser parser_;
};

int Check(const QStringList& args) {
    CommandLine cl(QStringLiteral("check"),
                   QStringLiteral("Reads each stage file as the editor's Open reads it and "
                                  "reports, as\nFILE:LINE:COLUMN: severity: message, what "
                                  "reading stores and leaves out\n(errors) and bricks the editor "
                                  "could not have placed (warnings).\nExit status 1 when anything "
                                  "is reported."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON object per file, one per line."));
    cl.parser().addOption(json);
    if (const int status = cl.parse(args); status >= 0)
        return status;
    const bool asJson = cl.parser().isSet(json);
    return ForEachFile(cl.files(), [asJson](const QString& f) { return CheckFile(f, asJson); });
}

int Format(const QStringList& args) {
    CommandLine cl(QStringLiteral("format"),
                   QStringLiteral("Rewrites each stage file in the form the editor saves, "
                                  "through the editor's\nsafe save. A file whose reading would "
                                  "drop text is left as it is (exit status 2)."));
    const QCommandLineOption check(
        QStringLiteral("check"),
        QStringLiteral(
            "Change nothing; list the files that are not in that form (exit status 1)."));
    cl.parser().addOption(check);
    if (const int status = cl.parse(args); status >= 0)
        return status;
    const bool checkOnly = cl.parser().isSet(check);
    return ForEachFile(cl.files(),
                       [checkOnly](const QString& f) { return FormatFile(f, checkOnly); });
}

int Export(const QStringList& args) {
    CommandLine cl(QStringLiteral("export"),
                   QStringLiteral("Prints the bricks of each stage: JSON, one object per file "
                                  "and line, or CSV with one header line."));
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("json or csv."),
                                    QStringLiteral("FORMAT"));
    cl.parser().addOption(format);
    if (const int status = cl.parse(args); status >= 0)
        return status;
    if (!cl.parser().isSet(format))
        return cl.usage(QStringLiteral("--format json or --format csv is needed"));
    const QString name = cl.parser().value(format);
    if (name != QLatin1String("json") && name != QLatin1String("csv"))
        return cl.usage(QStringLiteral("unknown format '%1': json or csv").arg(name));
    const ExportFormat f = name == QLatin1String("json") ? ExportFormat::Json : ExportFormat::Csv;
    if (f == ExportFormat::Csv) {
        const QByteArray header = CsvHeader();
        std::fwrite(header.constData(), 1, static_cast<std::size_t>(header.size()), stdout);
    }
    return ForEachFile(cl.files(), [f](const QString& file) { return ExportFile(file, f); });
}

int Render(const QStringList& args) {
    CommandLine cl(QStringLiteral("render"),
                   QStringLiteral("Writes a PNG of each stage as the editor's canvas shows it "
                                  "right after\nopening the file. With one file, -o names the "
                                  "PNG or a folder; with several,\na folder that gets NAME.png "
                                  "for each NAME.EXT."));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The PNG file, or the folder for the PNGs."),
                                    QStringLiteral("OUT"));
    const QCommandLineOption grid(QStringLiteral("grid"), QStringLiteral("Draw the grid lines."));
    const QCommandLineOption hardness(QStringLiteral("hardness"),
                                      QStringLiteral("Write each brick's hardness on it."));
    const QCommandLineOption scale(
        QStringLiteral("scale"),
        QStringLiteral("Enlarge by a whole factor from 1 to %1, pixels as blocks.").arg(MaxScale),
        QStringLiteral("N"), QStringLiteral("1"));
    cl.parser().addOptions({output, grid, hardness, scale});
    if (const int status = cl.parse(args); status >= 0)
        return status;

    bool isNumber = false;
    const int factor = cl.parser().value(scale).toInt(&isNumber);
    if (!isNumber || factor < 1 || factor > MaxScale)
        return cl.usage(QStringLiteral("--scale takes a whole number from 1 to %1, not '%2'")
                            .arg(MaxScale)
                            .arg(cl.parser().value(scale)));
    if (!cl.parser().isSet(output))
        return cl.usage(QStringLiteral("-o OUT is needed: the PNG file or a folder"));
    const QString out = cl.parser().value(output);
    const QStringList files = cl.files();
    const bool toFolder = QFileInfo(out).isDir();
    if (files.size() > 1 && !toFolder)
        return cl.usage(
            QStringLiteral("with several files, -o must name an existing folder: '%1'").arg(out));

    // Every output is named before anything is written, and no two files
    // and no input may share one.
    QHash<QString, QString> outputs; // absolute output path -> the stage file
    QStringList targets;
    for (const QString& file : files) {
        const QString target = toFolder ? QDir(out).filePath(PngName(file)) : out;
        const QString key = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
        if (const auto other = outputs.constFind(key); other != outputs.cend())
            return cl.usage(QStringLiteral("'%1' and '%2' would both be written to '%3'")
                                .arg(*other, file, target));
        outputs.insert(key, file);
        targets << target;
    }
    QSet<QString> existing; // the outputs that are there already, by their real path
    for (const QString& target : targets)
        if (const QString real = QFileInfo(target).canonicalFilePath(); !real.isEmpty())
            existing.insert(real);
    for (const QString& file : files)
        if (existing.contains(QFileInfo(file).canonicalFilePath()))
            return cl.usage(QStringLiteral("'%1' would be overwritten by a picture").arg(file));

    // Each PNG ends with a sync to disk, which waits on the disk and not on
    // a processor: twice as many threads keep every processor encoding.
    QThreadPool::globalInstance()->setMaxThreadCount(2 * QThread::idealThreadCount());

    RenderOptions options;
    options.grid = cl.parser().isSet(grid);
    options.hardness = cl.parser().isSet(hardness);
    QHash<QString, QString> targetOf;
    for (qsizetype i = 0; i < files.size(); ++i)
        targetOf.insert(files[i], targets[i]);
    return ForEachFile(files, [&](const QString& file) {
        return RenderFile(file, targetOf.value(file), options, factor);
    });
}

constexpr int MaxRuns = 1000000;

int Simulate(const QStringList& args) {
    CommandLine cl(QStringLiteral("simulate"),
                   QStringLiteral("Plays each stage in auto play N times, each run with its "
                                  "launch angles drawn\nfrom the seed, at full speed on all "
                                  "processors, and prints the share of runs\nthat cleared it "
                                  "within the time limit, the median and 90th percentile of\n"
                                  "the game time to clear, the brick hits and the total "
                                  "hardness. The same seed\ngives the same figures."));
    const QCommandLineOption runs(QStringLiteral("runs"),
                                  QStringLiteral("Runs per stage, 1 to %1.").arg(MaxRuns),
                                  QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("The seed of the launch angles, 0 to 2^64 - 1."),
                                  QStringLiteral("S"), QStringLiteral("0"));
    const QCommandLineOption limit(
        QStringLiteral("time-limit"),
        QStringLiteral("Game time per run, in seconds, more than 0 (default 600)."),
        QStringLiteral("SECONDS"), QStringLiteral("600"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON object per file, one per line."));
    cl.parser().addOptions({runs, seed, limit, json});
    if (const int status = cl.parse(args); status >= 0)
        return status;

    SimulationOptions options;
    bool ok = false;
    options.runs = cl.parser().value(runs).toInt(&ok);
    if (!ok || options.runs < 1 || options.runs > MaxRuns)
        return cl.usage(QStringLiteral("--runs takes a whole number from 1 to %1, not '%2'")
                            .arg(MaxRuns)
                            .arg(cl.parser().value(runs)));
    options.seed = cl.parser().value(seed).toULongLong(&ok);
    if (!ok)
        return cl.usage(QStringLiteral("--seed takes a whole number from 0 to 2^64 - 1, not '%1'")
                            .arg(cl.parser().value(seed)));
    options.timeLimitSeconds = cl.parser().value(limit).toDouble(&ok);
    if (!ok || !(options.timeLimitSeconds > 0) || options.timeLimitSeconds > 1e7)
        return cl.usage(QStringLiteral("--time-limit takes seconds from more than 0 to 10000000, "
                                       "not '%1'")
                            .arg(cl.parser().value(limit)));
    const bool asJson = cl.parser().isSet(json);
    // Each stage uses all processors by itself: the files go one after the other.
    return ForEachFile(
        cl.files(), [&](const QString& f) { return SimulateFile(f, options, asJson); },
        Files::InTurn);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(ProgramName);
    QCoreApplication::setApplicationVersion(QStringLiteral(DOVRANE_VERSION));

    QCommandLineParser top;
    top.setApplicationDescription(TopDescription);
    const QCommandLineOption help = top.addHelpOption();
    const QCommandLineOption version = top.addVersionOption();
    top.addPositionalArgument(QStringLiteral("command"),
                              QStringLiteral("check, render, format, export or simulate."),
                              QStringLiteral("COMMAND [options] FILE..."));
    // Everything from the command on belongs to the command.
    top.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QStringList args = QCoreApplication::arguments();
    if (!top.parse(args))
        return Usage({}, top.errorText());
    const QStringList rest = top.positionalArguments();
    if (rest.isEmpty()) {
        if (top.isSet(version)) {
            Print(stdout, ProgramName + u' ' + QCoreApplication::applicationVersion() + u'\n');
            return Ok;
        }
        if (top.isSet(help) || top.isSet(QStringLiteral("help-all"))) {
            Print(stdout, HelpText(top, QStringLiteral("COMMAND [options] FILE...")));
            return Ok;
        }
        return Usage({}, QStringLiteral("no command given: check, render, format, export or "
                                        "simulate"));
    }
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
    return Usage({}, QStringLiteral("unknown command '%1': check, render, format, export or "
                                    "simulate")
                         .arg(command));
}
