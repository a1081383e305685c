// The figures the editor shows while a stage is painted: a fixed number of
// games per player with fixed seeds, played in batches that can be stopped
// between two steps, and kept per stage content so that a stage seen before
// costs no game.
#pragma once

#include "Brick.h"
#include "GameSettings.h"
#include "PlayerRegistry.h"
#include "Simulate.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dovrane {

// Games per player; the same stage always shows the same figures.
inline constexpr int AnalysisGames = 200;
// Games handed to a worker at a time: small, so that a stop or a new stage
// takes effect between batches as well as inside them.
inline constexpr int AnalysisBatchGames = 10;
inline constexpr std::uint64_t AnalysisSeed = 1;

// A hash of what the figures depend on: the bricks in play (an empty slot
// counts the same whatever its other fields hold) and the rules.
std::uint64_t StageKey(const BrickTable& table, const GameSettings& settings);

// The options the analysis plays with: AnalysisGames runs from
// AnalysisSeed, figures per brick, the default time limit.
SimulationOptions AnalysisOptions(const PlayerRecord& player, const GameSettings& settings,
                                  const std::atomic<bool>* stop = nullptr);

// Runs first .. first + count - 1 (PlayRun), stopping between two steps when
// options.stop is set: only runs that finished are returned.
std::vector<RunResult> PlayBatch(const BrickTable& table, const SimulationOptions& options,
                                 int first, int count);

// What the window keeps of a player's games: the figures without the runs,
// and the clear times for the histogram.
struct PlayerFigures {
    SimulationResult summary;         // perRun left empty
    std::vector<double> clearSeconds; // of the runs that cleared, in run order
};

PlayerFigures FiguresOf(const BrickTable& table, const SimulationOptions& options,
                        std::vector<RunResult> runs);
// The same from a simulation's result.
PlayerFigures FiguresOf(SimulationResult result);

// How late each brick falls in the figures, per slot (SlotCount values): 0
// for the first to fall up to 1 for the last (or one that mostly stands),
// and below 0 for a slot without figures.
std::vector<float> BrickHeat(const SimulationResult& figures);

// Finished figures by stage key and the player's parameters, the least
// recently used one dropped when full.
class AnalysisCache {
  public:
    explicit AnalysisCache(std::size_t capacity = 48) : capacity_(capacity) {}

    // Null when absent; valid until the next Store.
    const PlayerFigures* Find(std::uint64_t key, const PlayerParameters& player);
    void Store(std::uint64_t key, const PlayerParameters& player, PlayerFigures figures);
    std::size_t Size() const { return entries_.size(); }

  private:
    struct Entry {
        std::uint64_t key = 0;
        PlayerParameters player;
        std::uint64_t used = 0;
        PlayerFigures figures;
    };
    std::size_t capacity_;
    std::uint64_t clock_ = 0;
    std::vector<Entry> entries_;
};

} // namespace dovrane
