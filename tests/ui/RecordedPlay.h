// Recorded play for the windows that read this machine's recordings: a
// casual player's game on a wall it cannot clear, recorded as the play
// window records a person's, and the recordings in a folder of the test's
// own for as long as it lives.
#pragma once

#include "PlayRecordings.h"
#include "Simulate.h"

#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace dovrane::test {

// The recording of a game of about `seconds` with the ball in play.
inline std::string RecordedGame(double seconds, std::uint64_t seed) {
    BrickTable wall{};
    for (int k = 24; k < 60; ++k)
        wall[static_cast<std::size_t>(k)] = PlacedBrick(k, Brush{0x00FF0000, 30});
    SimulationOptions o;
    o.seed = seed;
    o.timeLimitSeconds = seconds;
    o.settings.balls = UnlimitedBalls;
    std::string text;
    o.recorded = [&text](int, std::string r) { text = std::move(r); };
    PlayRun(wall, o, 0);
    return text;
}

// The program's recordings in a fresh folder; the folder they were in
// again afterwards.
class PlaysFolder {
  public:
    PlaysFolder() : before_(PlayRecordings::Instance().Folder()) {
        PlayRecordings::Instance().SetFolder(dir_.path());
        PlayRecordings::Instance().WaitForWork();
    }
    ~PlaysFolder() {
        PlayRecordings::Instance().SetFolder(before_);
        PlayRecordings::Instance().WaitForWork();
    }
    PlaysFolder(const PlaysFolder&) = delete;
    PlaysFolder& operator=(const PlaysFolder&) = delete;

    QString path() const { return dir_.path(); }
    // Places a recording in the folder, as another session left it, and has
    // the recordings read again.
    bool Place(const QString& name, const std::string& text) {
        QFile f(dir_.filePath(name));
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(text.data(), static_cast<qint64>(text.size())) !=
                static_cast<qint64>(text.size()))
            return false;
        f.close();
        PlayRecordings::Instance().SetFolder(dir_.path());
        PlayRecordings::Instance().WaitForWork();
        return true;
    }

  private:
    QTemporaryDir dir_;
    QString before_;
};

} // namespace dovrane::test
