/*
 * Writes, reads and replays the text format of a recorded game. GameRecorder starts from a fresh
 * game's settings and stage and then needs one Stepped call per game step, plus Launched when the
 * ball was launched before a step. It writes only what changed: launches, paddle moves, brick
 * hits, lost balls and changes of the ball's course, each line led by its step number. Finish adds
 * the end line. ParseRecording checks such a text line by line against the format, the stage's
 * hash, the rules and the bricks in play, filling a Recording. ReplayRecording then steps a new
 * Game with the recorded moves and compares every step's outcome with the recorded events.
 */
#include "Recording.h"

#include "NumberText.h"
#include "StageText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace dovrane {

namespace {

// The first word of the first line, followed by RecordingFormat.
constexpr std::string_view Magic = "dovrane-play";
// Any longer line is refused before it is split into words.
constexpr std::size_t MaxLineBytes = 512;
// More steps than this (about 48 days of play) is no recording.
constexpr std::int64_t MaxSteps = std::int64_t{1} << 40;
// A paddle target may lie off the field, but it must be finite and within ±1e9.
constexpr double MaxTarget = 1e9;
constexpr double Infinity = std::numeric_limits<double>::infinity();
// The largest x a ball may have: the field's width less the ball's size.
constexpr double BallMaxX = GameField::Width - GameField::BallSize;

using NumberText::Put;

// Always 16 lower-case hex digits, zero-padded and most significant first, so 255 gives
// "00000000000000ff". The parser reads it back with base-16 from_chars.
std::string Hex(std::uint64_t v) {
    std::string s(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4)
        s[static_cast<std::size_t>(i)] = "0123456789abcdef"[v & 15];
    return s;
}

// FNV-1a over the bytes: each byte is XORed into the hash and then multiplied by the 64-bit prime.
std::uint64_t Fnv(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// The stage's lines as the recording holds them.
std::string StageLines(const BrickTable& table) {
    // One line per grid slot, then a "hidden" line only when the extra slot at index GridCellCount
    // holds a brick. The parser rebuilds exactly these bytes to check the hash.
    std::string lines;
    for (int slot = 0; slot < GridCellCount; ++slot) {
        AppendRecord(lines, table[static_cast<std::size_t>(slot)]);
        lines += '\n';
    }
    const Brick& hidden = table[GridCellCount];
    if (hidden.Hardness != 0) {
        lines += "hidden ";
        AppendRecord(lines, hidden);
        lines += '\n';
    }
    return lines;
}

// Any value not listed, Wall included, falls out of the switch and reads "wall".
const char* ContactName(RecordedContact c) {
    switch (c) {
    case RecordedContact::Launch:
        return "launch";
    case RecordedContact::Paddle:
        return "paddle";
    case RecordedContact::Brick:
        return "brick";
    case RecordedContact::Wall:
        break;
    }
    return "wall";
}

const char* EndName(RecordingEnd e) {
    switch (e) {
    case RecordingEnd::Cleared:
        return "cleared";
    case RecordingEnd::GameOver:
        return "game-over";
    case RecordingEnd::Stopped:
        break;
    }
    return "stopped";
}

// The same spelling rule as a player's key. The recorder writes the player's name only when it
// passes and PersonPlayer otherwise, and the parser accepts only names that pass.
bool KeyLike(std::string_view word) {
    if (word.empty() || word.size() > 32 || word.front() < 'a' || word.front() > 'z')
        return false;
    return std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

// 1 to 64 visible ASCII characters, with no space or control character, so the program's version
// stays one word.
bool Printable(std::string_view word) {
    return !word.empty() && word.size() <= 64 &&
           std::all_of(word.begin(), word.end(), [](char c) { return c > ' ' && c < 127; });
}

// The text, line by line; every read fails on what is not the format.
class Lines {
  public:
    explicit Lines(std::string_view text) : rest_(text) {}

    // The next line without its LF; false at the end or for a line that is
    // too long or not ended.
    bool Next(std::string_view& line, RecordingError& error) {
        ++number_;
        if (rest_.empty()) {
            error = {number_, "the recording ends here, before its end line: it is cut short"};
            return false;
        }
        // The 512-byte limit applies only once an LF is found, so a long tail with no LF is
        // reported as cut short.
        const std::size_t end = rest_.find('\n');
        if (end == std::string_view::npos) {
            error = {number_, "the last line is not ended: the recording is cut short"};
            return false;
        }
        if (end > MaxLineBytes) {
            error = {number_, "the line is longer than " + std::to_string(MaxLineBytes) +
                                  " bytes: not a line of a recording"};
            return false;
        }
        line = rest_.substr(0, end);
        // Skips the LF, so the next call starts at the following line.
        rest_.remove_prefix(end + 1);
        return true;
    }
    bool AtEnd() const { return rest_.empty(); }
    int Number() const { return number_; }

  private:
    std::string_view rest_;
    int number_ = 0;
};

// The words of a line, split at single spaces.
bool Words(std::string_view line, std::vector<std::string_view>& words) {
    // Splitting at single spaces means that "a  b", a leading or trailing space, and an empty line
    // all yield an empty word and false.
    words.clear();
    while (true) {
        const std::size_t space = line.find(' ');
        const std::string_view word = line.substr(0, space);
        if (word.empty())
            return false;
        words.push_back(word);
        if (space == std::string_view::npos)
            return true;
        line.remove_prefix(space + 1);
    }
}

bool Whole(std::string_view word, std::int64_t& v) {
    // from_chars takes no leading '+' or space, and the whole word must be consumed, so "12x"
    // fails.
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), v);
    return error == std::errc() && end == word.data() + word.size();
}

bool Unsigned(std::string_view word, std::uint64_t& v) {
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), v);
    return error == std::errc() && end == word.data() + word.size();
}

// A number as written here: finite, or "inf" where allowed.
bool Number(std::string_view word, double& v, bool infinite = false) {
    if (infinite && word == "inf") {
        v = Infinity;
        return true;
    }
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), v);
    return error == std::errc() && end == word.data() + word.size() && std::isfinite(v);
}

bool Within(double v, double lo, double hi) {
    return v >= lo && v <= hi;
}

} // namespace

const char* ProgramVersion() {
    // The version comes from a macro supplied when the program is built.
    return DOVRANE_VERSION;
}

double Recording::PlayedSeconds() const {
    // For example, 600 steps at 60 steps per second give 10 s.
    return static_cast<double>(playedSteps) / GameField::StepsPerSecond;
}

std::string RecordingMessage(std::string_view file, const RecordingError& error) {
    std::string s(file);
    if (error.line > 0)
        s += ':' + std::to_string(error.line);
    return s + ": error: " + error.message;
}

// Only seed, rules and paddle speed are carried; every other option keeps its default in
// GameOptions.
GameOptions ReplayOptions(const Recording& recording) {
    GameOptions options;
    options.seed = recording.seed;
    options.settings = recording.rules;
    options.paddleSpeed = recording.paddleSpeed;
    return options;
}

std::optional<RecordingError> ParseRecording(std::string_view text, Recording& r) {
    // r is reset first, so whatever it holds after a failure came from this text alone.
    r = Recording{};
    if (text.size() > MaxRecordingBytes)
        return RecordingError{0, "larger than " + std::to_string(MaxRecordingBytes / 1024 / 1024) +
                                     " MB: no recording is that long"};
    Lines in(text);
    RecordingError error;
    std::string_view line;
    std::vector<std::string_view> w;
    // Errors take the number of the line last read.
    const auto fail = [&in](std::string message) {
        return RecordingError{in.Number(), std::move(message)};
    };
    // One keyed line of the heading: its words after the key.
    const auto keyed = [&](std::string_view key,
                           std::size_t count) -> std::optional<RecordingError> {
        if (!in.Next(line, error))
            return error;
        if (!Words(line, w) || w[0] != key || w.size() != count + 1)
            return fail("expected '" + std::string(key) + "' and " + std::to_string(count) +
                        (count == 1 ? " value" : " values"));
        return std::nullopt;
    };

    if (!in.Next(line, error))
        return RecordingError{0, "empty: not a recording of play"};
    if (!Words(line, w) || w.size() != 2 || w[0] != Magic)
        return fail("not a recording of play: the first line is not 'dovrane-play 1'");
    if (std::int64_t version = 0; !Whole(w[1], version) || version != RecordingFormat)
        return fail("a recording of format '" + std::string(w[1].substr(0, 20)) +
                    "'; this program reads format " + std::to_string(RecordingFormat));
    if (auto e = keyed("program", 1))
        return e;
    if (!Printable(w[1]))
        return fail("the program's version is not a word of printable characters");
    r.program = w[1];
    if (auto e = keyed("physics", 1))
        return e;
    // The physics version only needs to lie in range here; ReplayRecording is what compares it
    // with FiguresVersion.
    if (std::int64_t v = 0; !Whole(w[1], v) || v < 1 || v > 1000000)
        return fail("the game's version must be a whole number from 1");
    else
        r.physics = static_cast<int>(v);
    if (auto e = keyed("seed", 1))
        return e;
    if (!Unsigned(w[1], r.seed))
        return fail("the seed must be a whole number from 0 to 2^64 - 1");
    if (auto e = keyed("rules", 5))
        return e;
    // The -1 start matters only if Whole fails, and the range test refuses it either way.
    std::int64_t balls = -1;
    if (!Number(w[1], r.rules.ballSpeed) || !Number(w[2], r.rules.speedUp) ||
        !Number(w[3], r.rules.speedCap) || !Number(w[4], r.rules.paddleWidth) ||
        !Whole(w[5], balls) || balls < 0 || balls > MaxBalls)
        return fail("the rules must be four numbers and the balls");
    r.rules.balls = static_cast<int>(balls);
    // Each value may be well formed and the whole set still be unplayable; SettingsProblem judges
    // the set.
    if (std::string problem = SettingsProblem(r.rules); !problem.empty())
        return fail("the rules cannot be played: " + problem);
    if (auto e = keyed("paddle-speed", 1))
        return e;
    // Number has already refused NaN, so this accepts finite speeds from 1 px/s upwards, and
    // "inf".
    if (!Number(w[1], r.paddleSpeed, true) || !(r.paddleSpeed >= 1))
        return fail("the paddle's speed must be a number of px/s from 1, or inf");
    if (auto e = keyed("player", 1))
        return e;
    if (!KeyLike(w[1]))
        return fail("who played must be 'person' or a player's key");
    r.player = w[1];
    if (auto e = keyed("stage", 1))
        return e;
    std::uint64_t hash = 0;
    // Exactly 16 characters, all of which base-16 from_chars must consume; upper-case digits are
    // accepted too.
    if (w[1].size() != 16 ||
        std::from_chars(w[1].data(), w[1].data() + 16, hash, 16).ptr != w[1].data() + 16)
        return fail("the stage's hash must be 16 hexadecimal digits");
    // A hash mismatch is reported at the stage line itself, not where the stage lines end.
    const int hashLine = in.Number();
    std::string lines;
    for (int slot = 0; slot < GridCellCount; ++slot) {
        if (!in.Next(line, error))
            return error;
        if (!ParseRecord(line, r.table[static_cast<std::size_t>(slot)]))
            return fail("expected the stage's line " + std::to_string(slot + 1) +
                        " of 480: six whole numbers in their ranges, separated by commas");
        lines.append(line);
        lines += '\n';
    }
    if (!in.Next(line, error))
        return error;
    // The hidden line is optional. Without it, the line just read is the one after the stage,
    // which must be "play".
    if (line.substr(0, 7) == "hidden ") {
        if (!ParseRecord(line.substr(7), r.table[GridCellCount]) ||
            r.table[GridCellCount].Hardness == 0)
            return fail("the hidden slot's line must hold a brick");
        lines.append(line);
        lines += '\n';
        if (!in.Next(line, error))
            return error;
    }
    if (Fnv(lines) != hash)
        return RecordingError{hashLine, "the stage's lines do not match its hash: they are not "
                                        "the stage that was played"};
    if (line != "play")
        return fail("expected 'play' after the stage");

    // The bricks in play, to check the hits against.
    GameOptions options = ReplayOptions(r);
    // A probe game is built to learn which slots hold bricks in play and their starting hardness;
    // the recorded hits are counted down against these.
    const Game probe(r.table, options);
    if (probe.stats().nothingToPlay())
        return fail("the stage has no brick in play: nothing was played");
    // Slots not in play stay at 0, so any hit on them is refused.
    std::vector<int> hitsLeft(SlotCount, 0); // per slot
    for (const PlayBrick& b : probe.bricks())
        hitsLeft[static_cast<std::size_t>(b.slot)] = b.startHardness;
    const double width = r.rules.paddleWidth;
    // The ball's speed may range from ballSpeed to ballSpeed × speedCap, each bound widened by a
    // factor of 1e-9 for rounding. With a speed of 300 and a cap of 2, that is about 299.9999997
    // to 600.0000006.
    const double slowest = r.rules.ballSpeed * (1 - 1e-9);
    const double fastest = r.rules.ballSpeed * r.rules.speedCap * (1 + 1e-9);

    // Steps may repeat but never go back: several events can share a step.
    std::int64_t lastStep = 0;
    std::int64_t hits = 0;
    int lost = 0;
    while (true) {
        if (!in.Next(line, error))
            return error;
        if (!Words(line, w))
            return fail("not a line of a recording: words must be separated by single spaces");
        if (w[0] == "end")
            break;
        RecordingEvent e;
        e.line = in.Number();
        if (!Whole(w[0], e.step) || e.step < 0 || e.step >= MaxSteps)
            return fail("expected a step (a whole number from 0) or 'end'");
        if (e.step < lastStep)
            return fail("the step goes back: events must come in the order of their steps");
        lastStep = e.step;
        if (w.size() < 2 || w[1].size() != 1)
            return fail("expected the kind of event: l, p, L, h, x or b");
        // n counts the words after the step and the kind.
        const std::size_t n = w.size() - 2;
        switch (w[1][0]) {
        case 'l':
        case 'L':
            e.kind = w[1][0] == 'l' ? RecordingEvent::Kind::LaunchBefore
                                    : RecordingEvent::Kind::LaunchInStep;
            if (n != 1 || !Number(w[2], e.degrees) ||
                !Within(e.degrees, -GameField::MaxAngleDegrees, GameField::MaxAngleDegrees))
                return fail("a launch takes its angle, from -70 to 70 degrees");
            break;
        case 'p':
            e.kind = RecordingEvent::Kind::Paddle;
            // The paddle's left edge must keep the whole paddle on the field: from 0 to the
            // field's width less the paddle's width.
            if (n != 2 || !Number(w[2], e.target) || !Within(e.target, -MaxTarget, MaxTarget) ||
                !Number(w[3], e.paddleX) || !Within(e.paddleX, 0, GameField::Width - width))
                return fail("the paddle takes its target and its left edge, on the field");
            break;
        case 'h': {
            e.kind = RecordingEvent::Kind::Hit;
            std::int64_t slot = -1;
            if (n != 1 || !Whole(w[2], slot) || slot < 0 || slot >= SlotCount)
                return fail("a hit takes the slot of its brick, from 0 to 480");
            // Each hit uses up one point of hardness, so a brick of hardness 2 accepts exactly two
            // hits.
            int& left = hitsLeft[static_cast<std::size_t>(slot)];
            if (left <= 0)
                return fail("a hit on slot " + std::to_string(slot) +
                            ", which holds no brick in play any more: not this stage's game");
            --left;
            e.slot = static_cast<int>(slot);
            ++hits;
            break;
        }
        case 'x':
            e.kind = RecordingEvent::Kind::Lost;
            if (n != 0)
                return fail("a lost ball takes nothing more");
            // With unlimited balls there is no bound on lost balls.
            if (r.rules.balls != UnlimitedBalls && lost >= r.rules.balls)
                return fail("more balls lost than the rules have");
            ++lost;
            break;
        case 'b': {
            e.kind = RecordingEvent::Kind::Course;
            static constexpr RecordedContact contacts[] = {
                RecordedContact::Launch, RecordedContact::Paddle, RecordedContact::Brick,
                RecordedContact::Wall};
            // The n >= 1 test keeps w[2] from being read when the line has only a step and a kind.
            const auto contact =
                std::find_if(std::begin(contacts), std::end(contacts),
                             [&](RecordedContact c) { return n >= 1 && w[2] == ContactName(c); });
            GameBall& b = e.ball;
            // A course line always describes a ball in play, never one waiting.
            b.waiting = false;
            if (n != 6 || contact == std::end(contacts) || !Number(w[3], b.x) ||
                !Number(w[4], b.y) || !Number(w[5], b.dx) || !Number(w[6], b.dy) ||
                !Number(w[7], e.speed))
                return fail("the ball's course takes its contact (launch, paddle, brick or "
                            "wall), place, direction and speed");
            e.contact = *contact;
            // The direction must have length 1 to within 1e-9, measured on its square.
            if (!Within(b.x, 0, BallMaxX) || !Within(b.y, 0, GameField::Height) ||
                std::abs(b.dx * b.dx + b.dy * b.dy - 1) > 1e-9 ||
                !Within(e.speed, slowest, fastest))
                return fail("the ball's course lies off the field, its direction is not a unit "
                            "vector or its speed is beyond the rules");
            break;
        }
        default:
            return fail("unknown kind of event '" + std::string(w[1]) +
                        "': expected l, p, L, h, x or b");
        }
        r.events.push_back(e);
    }
    // The replay reports errors about the end at this line.
    r.endLine = in.Number();
    static constexpr RecordingEnd ends[] = {RecordingEnd::Cleared, RecordingEnd::GameOver,
                                            RecordingEnd::Stopped};
    // The size test keeps w[1] from being read on a bare "end" line.
    const auto reason = std::find_if(std::begin(ends), std::end(ends), [&](RecordingEnd e) {
        return w.size() > 1 && w[1] == EndName(e);
    });
    std::int64_t lostEnd = -1;
    if (w.size() != 6 || reason == std::end(ends) || !Whole(w[2], r.steps) ||
        !Whole(w[3], r.playedSteps) || !Whole(w[4], r.hits) || !Whole(w[5], lostEnd))
        return fail("the end takes its reason (cleared, game-over or stopped), the steps, the "
                    "steps in play, the hits and the balls lost");
    r.end = *reason;
    // The clamp only keeps the int conversion in range; lostEnd itself is compared with the
    // counted losses below.
    r.lost = static_cast<int>(std::clamp<std::int64_t>(lostEnd, -1, MaxSteps));
    if (r.steps < 0 || r.steps > MaxSteps || r.playedSteps < 0 || r.playedSteps > r.steps)
        return fail("the steps in play must be from 0 to the steps");
    // Steps are counted from 0, so with 100 steps the last event may be at step 99.
    if (!r.events.empty() && r.events.back().step >= r.steps)
        return fail("an event of step " + std::to_string(r.events.back().step) +
                    " lies beyond the recording's " + std::to_string(r.steps) + " steps");
    if (r.hits != hits || lostEnd != lost)
        return fail("the end's hits and balls lost are not those of the events (" +
                    std::to_string(hits) + " and " + std::to_string(lost) + ")");
    // True when the hits have used up every in-play brick's hardness.
    const bool allGone =
        std::all_of(hitsLeft.begin(), hitsLeft.end(), [](int h) { return h == 0; });
    // A stopped game may end with or without bricks standing. Otherwise "cleared" must go with
    // every brick gone: a game-over that has no bricks left is refused.
    if ((r.end == RecordingEnd::Cleared) != allGone && r.end != RecordingEnd::Stopped)
        return fail(allGone ? "every brick fell, yet the end is not cleared"
                            : "the end says cleared, yet bricks stand");
    // A game over needs a limited number of balls, all of them lost.
    if (r.end == RecordingEnd::GameOver &&
        (r.rules.balls == UnlimitedBalls || r.lost != r.rules.balls))
        return fail("the end says game over, yet balls were left");
    // The error names the line after the end line, where the extra text begins.
    if (!in.AtEnd())
        return RecordingError{in.Number() + 1, "more after the end line"};
    return std::nullopt;
}

std::optional<RecordingError> ReplayRecording(const Recording& r) {
    if (r.physics != FiguresVersion)
        return RecordingError{3, "recorded with version " + std::to_string(r.physics) +
                                     " of the game, and this program's is " +
                                     std::to_string(FiguresVersion) +
                                     ": it does not play again step for step"};
    Game game(r.table, ReplayOptions(r));
    const std::vector<PlayBrick>& bricks = game.bricks();
    std::vector<int> before(bricks.size());
    // The target carries over between steps, because the recorder writes a "p" event only when
    // something changes.
    double target = game.paddleTarget();
    std::size_t next = 0;
    const auto differs = [](int line, std::int64_t step, const std::string& what) {
        return RecordingError{line, "played again, the game differs at step " +
                                        std::to_string(step) + ": " + what};
    };
    for (std::int64_t i = 0; i < r.steps; ++i) {
        const std::size_t first = next;
        // Collects this step's events; the parser has already made them come in step order.
        while (next < r.events.size() && r.events[next].step == i)
            ++next;
        // For a step without events, errors point at the next event's line or at the end line.
        const int lineHere = next < r.events.size() ? r.events[next].line : r.endLine;
        PlayerMove move;
        move.paddleTarget = target;
        const RecordingEvent* paddle = nullptr;
        const RecordingEvent* course = nullptr;
        std::vector<int> hitSlots;
        int lost = 0;
        for (std::size_t k = first; k < next; ++k) {
            const RecordingEvent& e = r.events[k];
            switch (e.kind) {
            case RecordingEvent::Kind::LaunchBefore:
                // An "l" event launches the ball before the step, so it is applied while the
                // events are gathered, ahead of game.step.
                if (!game.launch(e.degrees))
                    return differs(e.line, i, "the ball cannot be launched here");
                break;
            case RecordingEvent::Kind::Paddle:
                paddle = &e;
                move.paddleTarget = e.target;
                break;
            case RecordingEvent::Kind::LaunchInStep:
                move.launch = true;
                move.launchDegrees = e.degrees;
                break;
            case RecordingEvent::Kind::Hit:
                hitSlots.push_back(e.slot);
                break;
            case RecordingEvent::Kind::Lost:
                ++lost;
                break;
            case RecordingEvent::Kind::Course:
                course = &e;
                break;
            }
        }
        const double paddleBefore = game.paddleX();
        const GameBall ballBefore = game.ball();
        const GameStats statsBefore = game.stats();
        // Hardness before the step, from which the bricks that fell are worked out afterwards.
        for (std::size_t b = 0; b < bricks.size(); ++b)
            before[b] = bricks[b].hardness;
        if (game.over())
            return differs(lineHere, i, "the game is over already");
        game.step(move);
        target = move.paddleTarget;
        const int line = first < next ? r.events[first].line : lineHere;
        // The positions are compared exactly, not within a tolerance: the replay must reproduce
        // the game number for number.
        if (game.paddleX() != (paddle ? paddle->paddleX : paddleBefore))
            return differs(paddle ? paddle->line : line, i, "the paddle stands elsewhere");
        std::vector<int> fell;
        // Each point of hardness lost adds one entry, so a brick going from 2 to 0 appears twice,
        // matching its two "h" lines.
        for (std::size_t b = 0; b < bricks.size(); ++b)
            for (int k = bricks[b].hardness; k < before[b]; ++k)
                fell.push_back(bricks[b].slot);
        std::sort(hitSlots.begin(), hitSlots.end());
        if (fell != hitSlots)
            return differs(line, i, "other bricks are hit");
        // The lives lost in this step must equal the step's "x" events.
        if (game.stats().livesLost - statsBefore.livesLost != lost)
            return differs(line, i, lost ? "the ball is not lost" : "the ball is lost");
        const GameBall& ball = game.ball();
        // A course event must match the ball exactly. Without one, a ball that was in play may not
        // change direction, and a waiting ball may not go into play.
        if (course) {
            if (ball.waiting || ball.x != course->ball.x || ball.y != course->ball.y ||
                ball.dx != course->ball.dx || ball.dy != course->ball.dy ||
                game.ballSpeed() != course->speed)
                return differs(course->line, i, "the ball takes another course");
        } else if (!ball.waiting && !ballBefore.waiting &&
                   (ball.dx != ballBefore.dx || ball.dy != ballBefore.dy)) {
            return differs(line, i, "the ball changes its course where the recording has none");
        } else if (!ball.waiting && ballBefore.waiting) {
            return differs(line, i, "the ball is launched where the recording has no launch");
        }
    }
    // The totals must match the end line's figures.
    const GameStats& s = game.stats();
    if (s.steps != r.playedSteps || s.hits != r.hits || s.livesLost != r.lost)
        return RecordingError{r.endLine, "played again, the game ends with other figures"};
    const bool ended = r.end != RecordingEnd::Stopped;
    // A finished game is either cleared or over, and "cleared" must agree with the game exactly.
    if (ended != (s.cleared || s.gameOver) || (r.end == RecordingEnd::Cleared) != s.cleared)
        return RecordingError{r.endLine, "played again, the game ends otherwise"};
    return std::nullopt;
}

GameRecorder::GameRecorder(const BrickTable& table, const Game& game, double paddleSpeed,
                           std::string_view player, std::size_t maxBytes)
    : maxBytes_(maxBytes) {
    const GameStats& s = game.stats();
    // Recording must start from a fresh game, since the heading holds only the starting state.
    if (s.steps != 0 || s.hits != 0 || s.livesLost != 0 || !game.ball().waiting)
        throw std::invalid_argument("GameRecorder: the game has begun already");
    // ReplayOptions sets no speed factor, so only games at factor 1 are recorded.
    if (game.speedFactor() != 1)
        throw std::invalid_argument("GameRecorder: only games at speed factor 1 are recorded");
    const GameSettings& rules = game.settings();
    // The heading lines are written in the order ParseRecording reads them.
    text_ = std::string(Magic) + ' ' + std::to_string(RecordingFormat) + "\nprogram ";
    text_ += ProgramVersion();
    text_ += "\nphysics " + std::to_string(FiguresVersion) + "\nseed " +
             std::to_string(game.seed()) + "\nrules";
    for (const double v : {rules.ballSpeed, rules.speedUp, rules.speedCap, rules.paddleWidth}) {
        text_ += ' ';
        Put(text_, v);
    }
    text_ += ' ' + std::to_string(rules.balls) + "\npaddle-speed ";
    Put(text_, paddleSpeed);
    text_ += "\nplayer ";
    // A name that is not spelt like a key is written as PersonPlayer.
    text_ += KeyLike(player) ? player : PersonPlayer;
    const std::string lines = StageLines(table);
    // The hash is taken over exactly the lines that follow it, as the parser rebuilds them.
    text_ += "\nstage " + Hex(Fnv(lines)) + '\n' + lines + "play\n";
    // The baseline against which Stepped detects paddle changes.
    target_ = game.paddleTarget();
    paddleX_ = game.paddleX();
    // hardness_ and slots_ run parallel to game.bricks(), index for index.
    for (const PlayBrick& b : game.bricks()) {
        hardness_.push_back(b.hardness);
        slots_.push_back(b.slot);
    }
}

void GameRecorder::Line(std::int64_t step, std::string_view rest) {
    Put(text_, step);
    text_ += ' ';
    text_ += rest;
    text_ += '\n';
}

void GameRecorder::Launched(const Game& game) {
    // The launch is only noted here; Stepped writes it with the step that follows.
    if (full_ || finished_)
        return;
    // Written with the step that follows: a launch that no step follows
    // (the person starts again at once) is no part of the game.
    launchedBefore_ = true;
    launchDegrees_ = game.launchDegrees();
}

void GameRecorder::Stepped(const Game& game) {
    if (full_ || finished_ || cleared_ || gameOver_)
        return;
    // step_ counts the Stepped calls that wrote, and i is this step's index.
    const std::int64_t i = step_++;
    const GameStats& s = game.stats();
    const GameBall& ball = game.ball();
    std::string rest;
    // The "l" line comes first because the replay launches the ball before it plays the step.
    if (launchedBefore_) {
        rest = "l ";
        Put(rest, launchDegrees_);
        Line(i, rest);
        ++launches_;
    }
    // One "p" line holds both target and position whenever either changed.
    if (game.paddleTarget() != target_ || game.paddleX() != paddleX_) {
        target_ = game.paddleTarget();
        paddleX_ = game.paddleX();
        rest = "p ";
        Put(rest, target_);
        rest += ' ';
        Put(rest, paddleX_);
        Line(i, rest);
    }
    // A ball that waited before the step and went into play in it was
    // launched by a player during the step.
    const bool launchedHere = waiting_ && !launchedBefore_ && s.steps > played_;
    if (launchedHere) {
        rest = "L ";
        Put(rest, game.launchDegrees());
        Line(i, rest);
        ++launches_;
    }
    const bool launched = launchedHere || launchedBefore_;
    const bool hit = s.hits != hits_;
    if (hit) {
        const std::vector<PlayBrick>& bricks = game.bricks();
        // Bounded by both sizes, so a brick list that grew cannot index past the saved hardness.
        for (std::size_t b = 0; b < bricks.size() && b < hardness_.size(); ++b) {
            for (int k = bricks[b].hardness; k < hardness_[b]; ++k)
                Line(i, "h " + std::to_string(slots_[b]));
            hardness_[b] = bricks[b].hardness;
        }
    }
    // One "x" line for each life lost since the last step.
    for (int k = lost_; k < s.livesLost; ++k)
        Line(i, "x");
    const bool paddleHit = s.paddleHits != paddleHits_;
    // A course line is written when the ball is in play and anything could have turned it. The
    // contact is chosen in the order launch, paddle, brick, wall, so a step that hits both the
    // paddle and a brick is written as "paddle".
    if (!ball.waiting && (launched || hit || paddleHit || ball.dx != dx_ || ball.dy != dy_)) {
        const RecordedContact contact = launched    ? RecordedContact::Launch
                                        : paddleHit ? RecordedContact::Paddle
                                        : hit       ? RecordedContact::Brick
                                                    : RecordedContact::Wall;
        rest = "b ";
        rest += ContactName(contact);
        for (const double v : {ball.x, ball.y, ball.dx, ball.dy, game.ballSpeed()}) {
            rest += ' ';
            Put(rest, v);
        }
        Line(i, rest);
    }
    // The state after this step becomes the baseline for the next one.
    launchedBefore_ = false;
    waiting_ = ball.waiting;
    dx_ = ball.dx;
    dy_ = ball.dy;
    hits_ = s.hits;
    paddleHits_ = s.paddleHits;
    played_ = s.steps;
    lost_ = s.livesLost;
    cleared_ = s.cleared;
    gameOver_ = s.gameOver;
    // Room is kept for the end line.
    full_ = text_.size() + 128 > maxBytes_;
}

std::string GameRecorder::Finish() {
    // A second call returns an empty string.
    if (finished_)
        return {};
    finished_ = true;
    // A cleared game wins over game over, and neither means the game was stopped.
    const RecordingEnd end = cleared_    ? RecordingEnd::Cleared
                             : gameOver_ ? RecordingEnd::GameOver
                                         : RecordingEnd::Stopped;
    text_ += "end ";
    text_ += EndName(end);
    for (const std::int64_t v : {step_, played_, hits_, std::int64_t{lost_}}) {
        text_ += ' ';
        Put(text_, v);
    }
    text_ += '\n';
    // The text is moved out; the recorder writes nothing more after this.
    return std::move(text_);
}

} // namespace dovrane
