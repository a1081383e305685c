// The editor's command line: dovrane [--help] [--version] [FILE].
#pragma once

#include <QString>

namespace dovrane {

struct CommandLine {
    int exitCode = -1; // 0 or 2 when the program should end at once
    QString file;      // the stage file to open after start-up, if any
};

// Parses the arguments of the running application (Qt's own options already
// taken out). Prints the help, the version or a usage error itself.
CommandLine ParseCommandLine();

// True when the arguments ask only for the help or the version, which need
// no display: main() answers them before any window system is needed.
bool AsksForHelpOrVersion(int argc, char** argv);

} // namespace dovrane
