// The request that the figures cache's fuzz harness reads entries for, and a
// whole entry for it, the first seed of its corpus (corpus_figures/whole):
// four runs on a stage of three bricks and one out of reach, their figures
// summed up from runs made up here, so that no game is played.
#pragma once

#include "FigureCache.h"

namespace dovrane::fuzz {

inline FiguresRequest SeedRequest() {
    BrickTable t{};
    t[13] = PlacedBrick(13, Brush{0x000000FF, 2});
    t[40] = PlacedBrick(40, Brush{0x0000FF00, 1});
    t[200] = PlacedBrick(200, Brush{0x00FF0000, 3});
    t[101] = Brick{359, 80, 30, 10, 0x00FFFFFF, 4}; // drawn in column 360 alone: out of reach
    SimulationOptions o;
    o.runs = 4;
    o.seed = 7;
    o.timeLimitSeconds = 60;
    o.brickFigures = true;
    return FiguresRequest(t, o);
}

inline PlayerFigures SeedFigures(const FiguresRequest& request) {
    // Two runs cleared, one lost its balls, one ran out of time.
    std::vector<RunResult> runs(4);
    const std::int64_t steps[] = {2400, 3600, 1200, 14400};
    for (std::size_t i = 0; i < runs.size(); ++i) {
        RunResult& r = runs[i];
        r.cleared = i < 2;
        r.gameOver = i == 2;
        r.steps = steps[i];
        r.hits = r.cleared ? 6 : 2;
        r.livesLost = r.gameOver ? 3 : 1;
        r.lastTenthSteps = r.cleared ? 300 : -1;
        r.fellAtStep = {r.cleared ? 500u : RunResult::NotFallen, 100u,
                        r.cleared ? static_cast<std::uint32_t>(steps[i]) : RunResult::NotFallen};
    }
    return FiguresOf(request.table, request.options, std::move(runs));
}

} // namespace dovrane::fuzz
