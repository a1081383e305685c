/*
 * Caches figures on disk, one file per input. FiguresInput writes everything the figures depend on
 * as text, and its checksum names the file. An entry holds a format line, the input itself, the
 * figures, and an end line with the checksum of all that precedes it. Reading accepts an entry
 * only if it matches the request's input byte for byte and every figure is in range and consistent
 * with the others; facts about the stage are rebuilt from a probe game rather than read.
 * FigureCache guards a PrivateFolder with a mutex, touches entries on a hit and trims the folder
 * after each store.
 */
#include "FigureCache.h"

#include "Game.h"
#include "NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace dovrane {

namespace {

// The first line of an entry: the layout of the file. What the figures mean
// is FiguresVersion, in the input.
constexpr std::string_view FirstLine = "dovrane figures 1";
constexpr std::string_view EntrySuffix = ".figures";

// The same byte hash as the stage key. It gives both the entry's file name (from the input) and
// its end line (from the body).
std::uint64_t Checksum(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// Always 16 lowercase digits, most significant first, so names have a fixed width: 255 gives
// "00000000000000ff".
std::string Hex(std::uint64_t v) {
    std::string s(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4)
        s[static_cast<std::size_t>(i)] = "0123456789abcdef"[v & 15];
    return s;
}

using NumberText::Put;

// "-" stands for no value, which MaybeNumber reads back as none.
void Put(std::string& out, const std::optional<double>& v) {
    if (v)
        Put(out, *v);
    else
        out += '-';
}

// The bricks the figures per brick are given for, as Summarize gives them:
// those in play and those out of reach, in slot order.
struct ExpectedBrick {
    int slot;
    int hardness;
    bool inReach;
};

// The same bricks the summary lists, so the parse can check each brick line in turn. Bricks in
// play carry their starting hardness from the probe; bricks out of reach carry the table's
// hardness.
std::vector<ExpectedBrick> ExpectedBricks(const BrickTable& table, const Game& probe) {
    std::vector<ExpectedBrick> bricks;
    for (const PlayBrick& b : probe.bricks())
        bricks.push_back({b.slot, b.startHardness, true});
    for (const int slot : probe.outOfReach())
        bricks.push_back({slot, table[static_cast<std::size_t>(slot)].Hardness, false});
    std::sort(bricks.begin(), bricks.end(),
              [](const ExpectedBrick& a, const ExpectedBrick& b) { return a.slot < b.slot; });
    return bricks;
}

// Reads an entry line by line; every step fails on what is not exactly the
// format.
class EntryReader {
  public:
    explicit EntryReader(std::string_view bytes) : rest_(bytes) {}

    // The next line without its '\n'.
    bool Line(std::string_view& line) {
        // A last piece with no '\n' is not a line: false, and nothing is consumed.
        const std::size_t end = rest_.find('\n');
        if (end == std::string_view::npos)
            return false;
        line = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
        return true;
    }
    bool Bytes(std::size_t n, std::string_view& out) {
        if (n > rest_.size())
            return false;
        out = rest_.substr(0, n);
        rest_.remove_prefix(n);
        return true;
    }
    // The words of the next line that starts with key and a space.
    bool Keyed(std::string_view key, std::vector<std::string_view>& words) {
        std::string_view line;
        // The key must be followed by a space and at least one word; "input" or "input " alone
        // fails.
        if (!Line(line) || line.size() <= key.size() || line.substr(0, key.size()) != key ||
            line[key.size()] != ' ')
            return false;
        return Split(line.substr(key.size() + 1), words);
    }
    // Words are separated by exactly one space. Empty text, or a leading, trailing or doubled
    // space, makes an empty word and fails.
    static bool Split(std::string_view text, std::vector<std::string_view>& words) {
        words.clear();
        while (true) {
            const std::size_t space = text.find(' ');
            const std::string_view word = text.substr(0, space);
            if (word.empty())
                return false;
            words.push_back(word);
            if (space == std::string_view::npos)
                return true;
            text.remove_prefix(space + 1);
        }
    }
    bool AtEnd() const { return rest_.empty(); }

  private:
    std::string_view rest_;
};

// The whole word must be the number; from_chars takes no leading '+' or spaces.
bool Whole(std::string_view word, std::int64_t& v) {
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), v);
    return error == std::errc() && end == word.data() + word.size();
}

// Also rejects infinities and NaN, which from_chars can parse.
bool Number(std::string_view word, double& v) {
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), v);
    return error == std::errc() && end == word.data() + word.size() && std::isfinite(v);
}

// A number from lo to hi, or "-" for none.
bool MaybeNumber(std::string_view word, double lo, double hi, std::optional<double>& v) {
    // "-" is none and is always accepted; anything else must be a finite number in [lo, hi].
    if (word == "-") {
        v.reset();
        return true;
    }
    double n = 0;
    if (!Number(word, n) || n < lo || n > hi)
        return false;
    v = n;
    return true;
}

bool KeyedWhole(EntryReader& in, std::string_view key, std::int64_t lo, std::int64_t hi,
                std::int64_t& v) {
    std::vector<std::string_view> words;
    return in.Keyed(key, words) && words.size() == 1 && Whole(words[0], v) && v >= lo && v <= hi;
}

bool KeyedNumber(EntryReader& in, std::string_view key, double lo, double hi, double& v) {
    std::vector<std::string_view> words;
    return in.Keyed(key, words) && words.size() == 1 && Number(words[0], v) && v >= lo && v <= hi;
}

// Exactly 16 lowercase hex digits and the suffix, so Trim and SizeOnDisk look only at files this
// cache names.
bool IsEntryName(std::string_view name) {
    return name.size() == 16 + EntrySuffix.size() && name.substr(16) == EntrySuffix &&
           std::all_of(name.begin(), name.begin() + 16,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

// input and hash are built from the options as given. The copy kept then drops threads and the
// stop, progress and recorded pointers, so it refers to none of the caller's objects.
FiguresRequest::FiguresRequest(const BrickTable& t, const SimulationOptions& o)
    : table(t), options(o), input(FiguresInput(t, o)), hash(Checksum(input)) {
    options.threads = 0;
    options.stop = nullptr;
    options.progress = nullptr;
    options.recorded = nullptr;
}

// Empty slots are left out. Each brick becomes one line, "slot,hardness,color,height,width,x,y".
// Then come the rules, the player's parameters and the run settings, each on its own line.
std::string FiguresInput(const BrickTable& table, const SimulationOptions& options) {
    std::string s = "version ";
    Put(s, std::int64_t{FiguresVersion});
    s += "\nbricks\n";
    for (int slot = 0; slot < SlotCount; ++slot) {
        const Brick& b = table[static_cast<std::size_t>(slot)];
        if (b.Hardness == 0)
            continue;
        for (const std::int64_t v : {std::int64_t{slot}, std::int64_t{b.Hardness},
                                     std::int64_t{b.Color}, std::int64_t{b.Height},
                                     std::int64_t{b.Width}, std::int64_t{b.X}, std::int64_t{b.Y}}) {
            Put(s, v);
            s += ',';
        }
        // The trailing comma becomes the line's end.
        s.back() = '\n';
    }
    const GameSettings& r = options.settings;
    s += "rules";
    for (const double v : {r.ballSpeed, r.speedUp, r.speedCap, r.paddleWidth}) {
        s += ' ';
        Put(s, v);
    }
    s += ' ';
    Put(s, std::int64_t{r.balls});
    const PlayerParameters& p = options.player.parameters;
    s += "\nplayer ";
    Put(s, std::int64_t{static_cast<int>(p.model)});
    for (const double v :
         {p.reactionSeconds, p.reactionJitterSeconds, p.lookSeconds, p.predictionErrorPx,
          p.predictionErrorPerPx, p.aimErrorPx, p.maxAimOffset, p.aimRangePx, p.paddleSpeed}) {
        s += ' ';
        Put(s, v);
    }
    // A hand with a movement time: only then, so that the players without
    // one keep the entries they had.
    if (p.moveSeconds != 0 || p.moveSecondsPerBit != 0) {
        s += " hand ";
        Put(s, p.moveSeconds);
        s += ' ';
        Put(s, p.moveSecondsPerBit);
    }
    s += "\ngames ";
    // A negative run count is written as 0.
    Put(s, std::int64_t{std::max(options.runs, 0)});
    s += " seed " + std::to_string(options.seed) + " limit ";
    Put(s, options.timeLimitSeconds);
    s += options.brickFigures ? " per-brick\n" : " overall\n";
    return s;
}

// Writes the fields in exactly the order ParseFiguresEntry reads them.
std::string FormatFiguresEntry(const FiguresRequest& request, const PlayerFigures& figures) {
    const SimulationResult& r = figures.summary;
    std::string s(FirstLine);
    s += "\ninput ";
    // The length lets the reader take the input as raw bytes, newlines and all, and compare it
    // whole.
    Put(s, static_cast<std::int64_t>(request.input.size()));
    s += '\n';
    s += request.input;
    s += "runs ";
    Put(s, std::int64_t{r.runs});
    s += "\ncleared ";
    Put(s, std::int64_t{r.clearedRuns});
    s += "\ngame-over ";
    Put(s, std::int64_t{r.gameOverRuns});
    s += "\nclear-seconds ";
    for (const auto* q : {&r.p10ClearSeconds, &r.medianClearSeconds, &r.p90ClearSeconds,
                          &r.medianClearSecondsOfCleared}) {
        Put(s, *q);
        s += ' ';
    }
    // The trailing space becomes the line's end.
    s.back() = '\n';
    s += "last-tenth ";
    Put(s, r.lastTenthSeconds);
    s += "\nballs-lost-per-minute ";
    Put(s, r.ballsLostPerMinute);
    s += "\nhardness-removed ";
    Put(s, r.hardnessRemovedShare);
    s += "\nmedian-hits ";
    Put(s, r.medianHits);
    s += "\nbricks ";
    Put(s, static_cast<std::int64_t>(r.bricks.size()));
    s += '\n';
    for (const BrickFigures& b : r.bricks) {
        Put(s, std::int64_t{b.slot});
        s += ' ';
        Put(s, b.fellShare);
        s += ' ';
        Put(s, b.medianFallSeconds);
        s += '\n';
    }
    s += "clears ";
    Put(s, static_cast<std::int64_t>(figures.clearSeconds.size()));
    s += '\n';
    for (const double t : figures.clearSeconds) {
        Put(s, t);
        s += '\n';
    }
    return SealFiguresEntry(std::move(s));
}

// The end line is the checksum of every byte before it, written in Hex.
std::string SealFiguresEntry(std::string body) {
    body += "end " + Hex(Checksum(body)) + '\n';
    return body;
}

std::optional<PlayerFigures> ParseFiguresEntry(std::string_view bytes,
                                               const FiguresRequest& request) {
    const SimulationOptions& options = request.options;
    // Whole: the last line is the checksum of everything before it.
    if (bytes.size() > FigureCache::MaxEntryBytes || bytes.empty() || bytes.back() != '\n')
        return std::nullopt;
    // Searches from just before the final '\n' to find where the last line starts. With one line
    // only, that line is the end line and the checksum covers nothing.
    const std::size_t endLine = bytes.rfind('\n', bytes.size() - 2);
    const std::size_t endAt = endLine == std::string_view::npos ? 0 : endLine + 1;
    if (bytes.substr(endAt) != "end " + Hex(Checksum(bytes.substr(0, endAt))) + '\n')
        return std::nullopt;

    EntryReader in(bytes.substr(0, endAt));
    std::string_view line;
    std::int64_t inputSize = 0;
    std::string_view input;
    // The format line, then the input length, capped by the entry's size, then exactly that many
    // bytes, which must equal the request's input.
    if (!in.Line(line) || line != FirstLine ||
        !KeyedWhole(in, "input", 0, static_cast<std::int64_t>(bytes.size()), inputSize) ||
        !in.Bytes(static_cast<std::size_t>(inputSize), input) || input != request.input)
        return std::nullopt;
    // Options that are not valid, or ask for no runs, accept no entry.
    if (!SimulationProblem(options).empty() || options.runs < 1)
        return std::nullopt;

    PlayerFigures f;
    SimulationResult& r = f.summary;
    // A probe game at run 0 gives the stage facts that the entry does not store.
    const Game probe(request.table, RunGameOptions(options, 0));
    const GameStats& stage = probe.stats();
    if (stage.nothingToPlay())
        return std::nullopt;
    r.player = options.player.key;
    r.settings = options.settings;
    r.timeLimitSeconds = options.timeLimitSeconds;
    r.bricksInPlay = stage.bricksAtStart;
    r.bricksOutOfReach = stage.bricksOutOfReach;
    r.totalHardness = stage.totalHardness;
    // No run lasts longer than the steps of the limit.
    const double longest =
        std::ceil(options.timeLimitSeconds * Game::StepsPerSecond) / Game::StepsPerSecond;

    std::int64_t runs = 0, cleared = 0, over = 0;
    // runs must equal what was asked for, and cleared and game-over must each fit within runs, as
    // must their sum.
    if (!KeyedWhole(in, "runs", options.runs, options.runs, runs) ||
        !KeyedWhole(in, "cleared", 0, runs, cleared) ||
        !KeyedWhole(in, "game-over", 0, runs, over) || cleared + over > runs)
        return std::nullopt;
    r.runs = static_cast<int>(runs);
    r.clearedRuns = static_cast<int>(cleared);
    r.gameOverRuns = static_cast<int>(over);
    SetRunShares(r);

    std::vector<std::string_view> words;
    if (!in.Keyed("clear-seconds", words) || words.size() != 4 ||
        !MaybeNumber(words[0], 0, longest, r.p10ClearSeconds) ||
        !MaybeNumber(words[1], 0, longest, r.medianClearSeconds) ||
        !MaybeNumber(words[2], 0, longest, r.p90ClearSeconds) ||
        !MaybeNumber(words[3], 0, longest, r.medianClearSecondsOfCleared))
        return std::nullopt;
    // A quantile over all runs is a time only where it falls on cleared
    // runs, and a later one only when an earlier one is.
    const auto below = [](const std::optional<double>& a, const std::optional<double>& b) {
        return !b || (a && *a <= *b);
    };
    // Requires a median of the cleared runs exactly when some run cleared. With none cleared, p10
    // must be none, and by the order checks the median and p90 then must be too.
    if (!below(r.p10ClearSeconds, r.medianClearSeconds) ||
        !below(r.medianClearSeconds, r.p90ClearSeconds) ||
        r.medianClearSecondsOfCleared.has_value() != (cleared > 0) ||
        (cleared == 0 && r.p10ClearSeconds))
        return std::nullopt;
    if (!in.Keyed("last-tenth", words) || words.size() != 1 ||
        !MaybeNumber(words[0], 0, longest, r.lastTenthSeconds) ||
        (cleared == 0 && r.lastTenthSeconds) ||
        !KeyedNumber(in, "balls-lost-per-minute", 0, 1e9, r.ballsLostPerMinute) ||
        !KeyedNumber(in, "hardness-removed", 0, 1, r.hardnessRemovedShare) ||
        !KeyedNumber(in, "median-hits", 0, 1e15, r.medianHits))
        return std::nullopt;

    std::int64_t count = 0;
    // With per-brick figures off, no brick is expected and the count must be 0.
    const std::vector<ExpectedBrick> expected =
        options.brickFigures ? ExpectedBricks(request.table, probe) : std::vector<ExpectedBrick>{};
    if (!KeyedWhole(in, "bricks", 0, SlotCount, count) ||
        count != static_cast<std::int64_t>(expected.size()))
        return std::nullopt;
    for (const ExpectedBrick& e : expected) {
        BrickFigures b;
        std::int64_t slot = -1;
        // Each line is "slot fellShare medianFall", in the expected slot order, with fellShare in
        // [0, 1].
        if (!in.Line(line) || !EntryReader::Split(line, words) || words.size() != 3 ||
            !Whole(words[0], slot) || slot != e.slot || !Number(words[1], b.fellShare) ||
            b.fellShare < 0 || b.fellShare > 1 ||
            !MaybeNumber(words[2], 0, longest, b.medianFallSeconds))
            return std::nullopt;
        // A brick out of reach never falls.
        if (!e.inReach && (b.fellShare != 0 || b.medianFallSeconds))
            return std::nullopt;
        b.slot = e.slot;
        b.hardness = e.hardness;
        b.inReach = e.inReach;
        r.bricks.push_back(b);
    }

    // The number of clear times must equal cleared.
    if (!KeyedWhole(in, "clears", cleared, cleared, count))
        return std::nullopt;
    f.clearSeconds.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        double t = 0;
        if (!in.Line(line) || !Number(line, t) || t < 0 || t > longest)
            return std::nullopt;
        f.clearSeconds.push_back(t);
    }
    // Nothing may follow the clear times; the end line was already cut off.
    if (!in.AtEnd())
        return std::nullopt;
    return f;
}

// Only an absolute path counts. An empty result when neither variable is one is what Problem and
// Store report.
std::string FigureCache::DefaultFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/')
        return std::string(cache) + "/dovrane";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.cache/dovrane";
    return {};
}

// path_ keeps the folder as given so that an empty one can be told apart.
FigureCache::FigureCache(std::string folder, std::uint64_t maxBytes)
    : path_(folder), folder_(std::move(folder)), maxBytes_(maxBytes) {}

FigureCache::~FigureCache() = default;

std::string FigureCache::Problem() {
    const std::lock_guard lock(mutex_);
    if (path_.empty())
        return "no place for the cache: neither XDG_CACHE_HOME nor HOME is an absolute path";
    return folder_.Problem();
}

// The file name comes from the hash, and reading is capped at MaxEntryBytes. A corrupt entry, or
// one made for another input, parses as none; only a good entry is touched.
std::optional<PlayerFigures> FigureCache::Find(const FiguresRequest& request) {
    const std::lock_guard lock(mutex_);
    const std::string name = Hex(request.hash) + std::string(EntrySuffix);
    const std::optional<std::string> bytes = folder_.Read(name, MaxEntryBytes);
    if (!bytes)
        return std::nullopt;
    std::optional<PlayerFigures> figures = ParseFiguresEntry(*bytes, request);
    if (figures)
        folder_.Touch(name); // used now: the last to be dropped
    return figures;
}

// Refuses stopped or partial figures, and entries over either size cap, before taking the lock. On
// success the folder is trimmed to maxBytes_, counting only entry names.
bool FigureCache::Store(const FiguresRequest& request, const PlayerFigures& figures,
                        std::string* reason) {
    const auto fail = [reason](std::string why) {
        if (reason)
            *reason = std::move(why);
        return false;
    };
    if (figures.summary.stopped || figures.summary.runs != request.options.runs)
        return fail("the figures are not of all the games asked for");
    const std::string bytes = FormatFiguresEntry(request, figures);
    if (bytes.size() > MaxEntryBytes || bytes.size() > maxBytes_)
        return fail("the figures are too large for the cache");

    const std::lock_guard lock(mutex_);
    if (path_.empty())
        return fail("no place for the cache: neither XDG_CACHE_HOME nor HOME is an absolute path");
    if (!folder_.Write(Hex(request.hash) + std::string(EntrySuffix), bytes, reason))
        return false;
    folder_.Trim(maxBytes_, IsEntryName);
    return true;
}

// Adds up the sizes of entry files only.
std::uint64_t FigureCache::SizeOnDisk() {
    const std::lock_guard lock(mutex_);
    std::uint64_t total = 0;
    for (const PrivateFolder::File& f : folder_.Files(IsEntryName))
        total += f.size;
    return total;
}

} // namespace dovrane
