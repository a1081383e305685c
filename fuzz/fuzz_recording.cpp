// A recorded game, as dovrane-stage fit and the editor read the files of
// ~/.local/state/dovrane/plays: any bytes are refused at a line of their own,
// or read into a recording whose events come in order and add up to its end
// line; what it shows of its player, and a player fitted to it, are then
// made without a crash or a hang, and a short one plays again without one.
#include "Fit.h"
#include "Recording.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace dovrane;

namespace {
void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Recording r;
    if (const std::optional<RecordingError> error = ParseRecording(bytes, r)) {
        // A line of the text, or the text as a whole.
        Check(error->line >= 0 && !error->message.empty());
        Check(error->message.find('\n') == std::string::npos);
        return 0;
    }
    std::int64_t hits = 0, lost = 0, last = 0;
    for (const RecordingEvent& e : r.events) {
        Check(e.step >= last && e.step < r.steps);
        last = e.step;
        hits += e.kind == RecordingEvent::Kind::Hit;
        lost += e.kind == RecordingEvent::Kind::Lost;
    }
    Check(hits == r.hits && lost == r.lost && r.playedSteps <= r.steps);
    const PlayObservations seen = Observe(r);
    Check(seen.playedSeconds >= 0);
    FitOptions options;
    options.resamples = 2;
    const PlayerFit fit = FitPlayer({seen}, options);
    Check(PlayerProblem(fit.player).empty());
    // Playing again takes a step's time per step: only short ones.
    if (r.steps <= 100000)
        ReplayRecording(r);
    return 0;
}
