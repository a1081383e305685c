/*
 * Derives what the editor's figures rest on and keeps them. StageKey hashes the bricks in play and
 * the rules into one number; AnalysisOptions fixes how the games are played; PlayBatch plays a
 * slice of those games and stops early on request; FiguresOf shrinks the result to what the window
 * keeps; BrickHeat turns per-brick fall times into shades; AnalysisCache holds finished figures
 * under the key and player.
 */
#include "Analysis.h"

#include <algorithm>
#include <cstring>

namespace dovrane {

namespace {

// A running byte hash: each byte is xored in and then multiplied, so the same bytes in the same
// order always give the same h.
struct Fnv {
    std::uint64_t h = 14695981039346656037ull;
    void Add(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    }
    // Hashes the bytes of v as they sit in memory, so the key depends on each field's type size as
    // well as its value.
    template <class T> void Value(T v) { Add(&v, sizeof v); }
};

} // namespace

// Walks every slot in table order. An empty slot adds one zero byte whatever its other fields
// hold, so clearing a brick and its leftovers give the same key. Including the game count and seed
// means a change to either gives a new key.
std::uint64_t StageKey(const BrickTable& table, const GameSettings& settings) {
    Fnv f;
    for (const Brick& b : table) {
        if (b.Hardness == 0) {
            f.Value<std::uint8_t>(0);
            continue;
        }
        f.Value(b.Hardness);
        f.Value(b.X);
        f.Value(b.Y);
        f.Value(b.Width);
        f.Value(b.Height);
        f.Value(b.Color);
    }
    // 0.0 and -0.0 play the same; add 0.0 so that both hash the same.
    for (double v : {settings.ballSpeed, settings.speedUp, settings.speedCap, settings.paddleWidth})
        f.Value(v + 0.0);
    f.Value(settings.balls);
    f.Value(AnalysisGames);
    f.Value(AnalysisSeed);
    return f.h;
}

// threads is 1 and the time limit is left as SimulationOptions sets it; stop may be null, and then
// nothing stops the runs.
SimulationOptions AnalysisOptions(const PlayerRecord& player, const GameSettings& settings,
                                  const std::atomic<bool>* stop) {
    SimulationOptions o;
    o.runs = AnalysisGames;
    o.seed = AnalysisSeed;
    o.threads = 1;
    o.player = player;
    o.settings = settings;
    o.brickFigures = true;
    o.stop = stop;
    return o;
}

// The stop flag is checked before each run, and a run that itself reports stopped is dropped. So
// the result is always the runs first .. first + k - 1 for some k ≤ count; first = 20, count = 10,
// stopped during run 23 gives runs 20, 21, 22.
std::vector<RunResult> PlayBatch(const BrickTable& table, const SimulationOptions& options,
                                 int first, int count) {
    std::vector<RunResult> runs;
    for (int i = first; i < first + count; ++i) {
        if (options.stop && options.stop->load(std::memory_order_relaxed))
            break;
        RunResult r = PlayRun(table, options, i);
        if (r.stopped)
            break;
        runs.push_back(std::move(r));
    }
    return runs;
}

PlayerFigures FiguresOf(const BrickTable& table, const SimulationOptions& options,
                        std::vector<RunResult> runs) {
    return FiguresOf(Summarize(table, options, std::move(runs)));
}

// Clear times are taken in perRun order before perRun is emptied and its memory given back.
PlayerFigures FiguresOf(SimulationResult result) {
    PlayerFigures f;
    f.summary = std::move(result);
    for (const RunResult& r : f.summary.perRun) {
        if (r.cleared)
            f.clearSeconds.push_back(r.seconds());
    }
    f.summary.perRun.clear();
    f.summary.perRun.shrink_to_fit();
    return f;
}

// A slot starts at -1 and stays there unless an in-reach brick with that slot is found. latest is
// the largest median fall time, counting a brick that mostly stands as the time limit; each
// brick's heat is its time over that. With latest = 60, a brick at 30 s gets 0.5. If latest is 0,
// every brick gets 0.
std::vector<float> BrickHeat(const SimulationResult& s) {
    std::vector<float> heat(static_cast<std::size_t>(SlotCount), -1.0f);
    double latest = 0;
    for (const BrickFigures& b : s.bricks) {
        if (b.inReach)
            latest = std::max(latest, b.medianFallSeconds.value_or(s.timeLimitSeconds));
    }
    for (const BrickFigures& b : s.bricks) {
        if (!b.inReach || b.slot < 0 || b.slot >= SlotCount)
            continue;
        const double at = b.medianFallSeconds.value_or(s.timeLimitSeconds);
        heat[static_cast<std::size_t>(b.slot)] = latest > 0 ? float(at / latest) : 0.0f;
    }
    return heat;
}

// A linear search; a hit is stamped with the next clock value, which marks it as the most recently
// used.
const PlayerFigures* AnalysisCache::Find(std::uint64_t key, const PlayerParameters& player) {
    for (Entry& e : entries_) {
        if (e.key == key && e.player == player) {
            e.used = ++clock_;
            return &e.figures;
        }
    }
    return nullptr;
}

// Storing under an existing key and player replaces those figures. With capacity 0 nothing is
// kept. Otherwise, when full, the entry with the smallest stamp is erased first. That erase can
// move entries, which is why a pointer from Find lasts only until the next Store.
void AnalysisCache::Store(std::uint64_t key, const PlayerParameters& player,
                          PlayerFigures figures) {
    for (Entry& e : entries_) {
        if (e.key == key && e.player == player) {
            e.figures = std::move(figures);
            e.used = ++clock_;
            return;
        }
    }
    if (capacity_ == 0)
        return;
    if (entries_.size() >= capacity_) {
        auto oldest =
            std::min_element(entries_.begin(), entries_.end(),
                             [](const Entry& a, const Entry& b) { return a.used < b.used; });
        entries_.erase(oldest);
    }
    entries_.push_back(Entry{key, player, ++clock_, std::move(figures)});
}

} // namespace dovrane
