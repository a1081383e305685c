// An entry of the figures cache, as the editor and dovrane-stage read it
// from $XDG_CACHE_HOME/dovrane: any bytes are refused or read into figures
// that the request could have had, which are written back and read again
// unchanged. The bytes are read as they are, and once more sealed with
// their own checksum (up to their last "end " line), so that the reader's
// checks behind the checksum are reached too.
#include "FiguresSeed.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace dovrane;

namespace {
void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

bool Time(const std::optional<double>& t, double limit) {
    return !t || (std::isfinite(*t) && *t >= 0 && *t <= limit);
}

void Read(std::string_view bytes, const FiguresRequest& request) {
    const std::optional<PlayerFigures> read = ParseFiguresEntry(bytes, request);
    if (!read)
        return;
    const SimulationResult& r = read->summary;
    const double limit = request.options.timeLimitSeconds;
    Check(r.runs == request.options.runs);
    Check(r.clearedRuns >= 0 && r.gameOverRuns >= 0 && r.clearedRuns + r.gameOverRuns <= r.runs);
    Check(std::abs(r.clearedShare + r.gameOverShare + r.timeLimitShare - 1) < 1e-12);
    for (const auto* t : {&r.p10ClearSeconds, &r.medianClearSeconds, &r.p90ClearSeconds,
                          &r.medianClearSecondsOfCleared, &r.lastTenthSeconds})
        Check(Time(*t, limit));
    Check(r.hardnessRemovedShare >= 0 && r.hardnessRemovedShare <= 1);
    Check(static_cast<int>(read->clearSeconds.size()) == r.clearedRuns);
    for (const BrickFigures& b : r.bricks) {
        Check(b.slot >= 0 && b.slot < SlotCount);
        Check(b.fellShare >= 0 && b.fellShare <= 1 && Time(b.medianFallSeconds, limit));
    }
    const std::string again = FormatFiguresEntry(request, *read);
    const std::optional<PlayerFigures> reread = ParseFiguresEntry(again, request);
    Check(reread && FormatFiguresEntry(request, *reread) == again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FiguresRequest request = fuzz::SeedRequest();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Read(bytes, request);
    Read(SealFiguresEntry(std::string(bytes.substr(0, bytes.rfind("end ")))), request);
    return 0;
}
