/*
 * Parses the editor's command line with QCommandLineParser and tells main() what to do: exit code
 * 2 after a usage error, 0 after printing the help or version, otherwise -1 with the optional file
 * to open. AsksForHelpOrVersion looks at the raw argv on its own, so those requests can be
 * answered before anything needs a display.
 */
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace dovrane {

namespace {

// Usage errors go to stderr: the parser's message or this file's own, followed by a translated
// hint line.
void UsageError(const QString& message) {
    std::fprintf(stderr, "dovrane: %s\n%s\n", qPrintable(message),
                 qPrintable(QCoreApplication::translate(
                     "dovrane::CommandLine", "使い方は dovrane --help で表示されます。")));
}

} // namespace

bool AsksForHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // Only exact matches count, so "--help=x" or grouped short flags such as "-hv" are not
        // seen here.
        for (const char* flag : {"-h", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], flag) == 0)
                return true;
        // Anything after "--" is positional, so a file named "-h" there does not ask for help.
        if (std::strcmp(argv[i], "--") == 0)
            break;
    }
    return false;
}

CommandLine ParseCommandLine() {
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "dovrane::CommandLine", "ブロック崩しのステージを作るエディター"));
    const QCommandLineOption help(
        QStringList{QStringLiteral("h"), QStringLiteral("help")},
        QCoreApplication::translate("dovrane::CommandLine", "この説明を表示して終了する。"));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(
        QCoreApplication::translate("dovrane::CommandLine", "ファイル"),
        QCoreApplication::translate("dovrane::CommandLine", "起動したあとに開くステージファイル"),
        QCoreApplication::translate("dovrane::CommandLine", "[ファイル]"));
    CommandLine result;
    // A failed parse, such as an unknown option, ends with exit code 2 before help or version are
    // looked at.
    if (!parser.parse(QCoreApplication::arguments())) {
        UsageError(parser.errorText());
        result.exitCode = 2;
        return result;
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        result.exitCode = 0;
        return result;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        result.exitCode = 0;
        return result;
    }
    const QStringList files = parser.positionalArguments();
    // Two or more files is a usage error; with none, result.file stays empty.
    if (files.size() > 1) {
        UsageError(
            QCoreApplication::translate("dovrane::CommandLine", "開けるファイルは一つだけです。"));
        result.exitCode = 2;
        return result;
    }
    if (!files.isEmpty())
        result.file = files.first();
    return result;
}

} // namespace dovrane
