// dovrane-stage's fit (a player fitted to recorded games, as a player file)
// and what simulate needs of recordings and player files: --record's files
// and --player-file's players.
#pragma once

#include "Commands.h"
#include "PlayerRegistry.h"
#include "Simulate.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

namespace dovrane::stage {

struct FitRequest {
    QString output; // the player file, or "-" for the standard output
    bool overwrite = false;
    QString name; // empty: from the output's name
    int resamples = 200;
    std::uint64_t seed = 1;
};

// The recordings in a folder: its regular files ending in .play, by name.
QStringList RecordingFilesIn(const QString& folder);

// Fits a person to the recordings (files; a folder stands for its
// recordings), prints each parameter with its 90 % interval, or why there
// were too few events for it, and writes the player file. A recording that
// is not one is refused with FILE:LINE: error: and left out; the fit goes
// on with the others (exit status 2 at the end). Without any recording,
// nothing is written.
int FitRecordings(const QStringList& inputs, const FitRequest& request, FILE* out = stdout,
                  FILE* err = stderr);

// The player of a player file, or the message that refuses it (FILE:
// error: ...).
std::optional<PlayerRecord> ReadPlayer(const QString& file, QByteArray& message);

// Writes each recording that simulate's runs of the stage file hand over
// to DIR/STAGE-PLAYER-RUN.play; the first write that fails is kept for
// the report.
class RecordingWriter {
  public:
    explicit RecordingWriter(QString folder);
    ~RecordingWriter();
    // For SimulationOptions::recorded: the runs of the stage by the player.
    std::function<void(int, std::string)> For(const QString& stageFile, const std::string& player);
    // The message of the first recording that could not be written, if any.
    QByteArray Failure() const;

  private:
    struct State;
    QString folder_;
    std::shared_ptr<State> state_;
};

} // namespace dovrane::stage
