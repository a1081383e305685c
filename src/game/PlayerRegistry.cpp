/*
 * Keeps the players a stage can be played by. It holds a fixed table of built-in records, checks
 * on a record's key, caption and parameters, and a wording of a player's parameters for help and
 * manual texts. The registry itself is guarded by a mutex and holds records shared as immutable
 * pointers. It starts as a copy of the built-in table with the comparison records moved last, and
 * Add, Put and Remove validate through PlayerRecordProblem and keep that order. Find and All hand
 * out shared pointers, so a caller keeps its entry even after the registry replaces or removes it.
 */
#include "PlayerRegistry.h"

#include "GameView.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace dovrane {

namespace {

// The same bound that PlayerRecordProblem's message states as "1 to 32" characters.
constexpr std::size_t MaxKeyLength = 32;

// A number as a person writes it, to `digits` significant digits at most,
// whatever the locale: 0.15, 63, 1.2.
std::string Number(double v, int digits = 3) {
    char text[32];
    // General format with at most `digits` significant digits chooses plain or exponent notation:
    // 0.15 stays "0.15", and 1234.5 with 3 digits becomes "1.23e+03". to_chars ignores the locale,
    // so the decimal point is always '.'.
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, v, std::chars_format::general, digits);
    // "?" is what a reader sees when to_chars cannot fit the text in the buffer.
    if (error != std::errc())
        return "?";
    return std::string(text, end);
}

} // namespace

bool KeyIsWellFormed(std::string_view key) {
    // The size test runs before front() is read, so an empty key is refused safely; the first
    // character must be a lower-case letter, never a digit or '-'.
    if (key.empty() || key.size() > MaxKeyLength || key.front() < 'a' || key.front() > 'z')
        return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

// The players every registry starts with: one entry each, a new one at the
// end (the registry lists the ones kept for comparison last).
const std::vector<PlayerRecord>& BuiltInPlayers() {
    // A function-local static is built once, on the first call, with initialisation that the
    // language makes thread-safe. It lives until exit, so the references that ExpertPlayer and the
    // others return stay valid.
    static const std::vector<PlayerRecord> players{
        {"expert", "上級者", "quick and precise, aims at the lowest brick left",
         "A quick, precise person.", ExpertParameters},
        {"casual", "初心者", "late reactions, rough predictions and aim; it loses balls",
         "A typical player, who misses a ball now and then.", CasualParameters},
        {"random", "ランダム", "the old auto play, random bounces, for comparison",
         "The old auto play, kept for comparison.", RandomParameters, true},
    };
    return players;
}

const PlayerRecord& ExpertPlayer() {
    // These indexes follow the order of the table above: reordering that table changes what
    // ExpertPlayer, CasualPlayer and RandomPlayer return.
    return BuiltInPlayers()[0];
}

const PlayerRecord& CasualPlayer() {
    return BuiltInPlayers()[1];
}

const PlayerRecord& RandomPlayer() {
    return BuiltInPlayers()[2];
}

std::string PlayerRecordProblem(const PlayerRecord& record) {
    if (!KeyIsWellFormed(record.key))
        return "a player's key is 1 to 32 lower-case letters, digits and '-', starting with a "
               "letter";
    // Summary and description may be empty; only the caption is required besides a good key and
    // accepted parameters.
    if (record.caption.empty())
        return "the player '" + record.key + "' has no caption";
    // The key is known to be well formed at this point, so it can be quoted in the message.
    if (const std::string problem = PlayerProblem(record.parameters); !problem.empty())
        return "the player '" + record.key + "': " + problem;
    return {};
}

std::string PlayerText(const PlayerParameters& p) {
    // An infinite paddle speed is worded as no limit at all rather than as a number of px/s.
    const std::string speed = std::isinf(p.paddleSpeed)
                                  ? "as fast as it likes"
                                  : "at up to " + Number(p.paddleSpeed) + " px/s";
    // The Chaser model's text names only the aim range and the speed; the reaction, look and
    // prediction fields do not appear in it.
    if (p.model == PlayerModel::Chaser)
        return "sees at once and never predicts: the paddle's centre chases the ball's centre "
               "minus an aim offset drawn uniformly from +-" +
               Number(p.aimRangePx) +
               " px at the start and after each contact with the paddle; it launches at once at "
               "an angle drawn from -70 to 70 degrees, and moves the paddle " +
               speed + ".";
    // The hand's error as the paddle rule turns it into an angle on the
    // normal preset's 60 px paddle.
    const double degrees = p.aimErrorPx / 30 * GameField::MaxAngleDegrees;
    // When both hand times are zero the hand moves without delay, and its clause is left out of
    // the text.
    const std::string hand = p.moveSeconds == 0 && p.moveSecondsPerBit == 0
                                 ? ""
                                 : ", its hand taking " + Number(p.moveSeconds) + " s plus " +
                                       Number(p.moveSecondsPerBit) +
                                       " s per bit of log2(1 + distance / " + Number(HandTargetPx) +
                                       " px) to move";
    // The reaction range runs from reactionSeconds to reactionSeconds + reactionJitterSeconds.
    // predictionErrorPerPx is a fraction shown as a percentage, so 0.05 reads "5 %". maxAimOffset
    // is a fraction of the half width, so 0.5 reads "0.5 of the paddle's half width" and then 0.5
    // × MaxAngleDegrees degrees.
    return "reacts " + Number(p.reactionSeconds) + " to " +
           Number(p.reactionSeconds + p.reactionJitterSeconds) + " s after it looks, looks every " +
           Number(p.lookSeconds) + " s, predicts where the ball meets the paddle within " +
           Number(p.predictionErrorPx) + " px plus " + Number(100 * p.predictionErrorPerPx) +
           " % of the path still to travel, places the paddle within " + Number(p.aimErrorPx) +
           " px (about " + Number(degrees, 2) + " degrees on a 60 px paddle), aims up to " +
           Number(p.maxAimOffset) + " of the paddle's half width (" +
           Number(p.maxAimOffset * GameField::MaxAngleDegrees) +
           " degrees) at the lowest brick left, and moves the paddle " + speed + hand + ".";
}

PlayerRegistry::PlayerRegistry() {
    for (const PlayerRecord& r : BuiltInPlayers())
        records_.push_back(std::make_shared<const PlayerRecord>(r));
    // stable_partition moves the comparison records after the rest while keeping the table's order
    // within each group, so Add can later insert before the first comparison record.
    std::stable_partition(records_.begin(), records_.end(),
                          [](const Entry& e) { return !e->forComparison; });
}

PlayerRegistry::Entry PlayerRegistry::Find(std::string_view key) const {
    // A linear scan under the lock that compares keys byte for byte; an unknown key gives a null
    // Entry.
    const std::lock_guard lock(mutex_);
    for (const Entry& e : records_)
        if (e->key == key)
            return e;
    return nullptr;
}

std::vector<PlayerRegistry::Entry> PlayerRegistry::All() const {
    const std::lock_guard lock(mutex_);
    // Copies the vector of shared pointers under the lock, so callers iterate without holding it,
    // and later changes do not touch their copy.
    return records_;
}

std::string PlayerRegistry::Keys() const {
    std::string keys;
    // Built from the snapshot that All returns, so the lock is not held while the string grows.
    for (const Entry& e : All())
        keys += (keys.empty() ? "" : ", ") + e->key;
    return keys;
}

std::string PlayerRegistry::Add(PlayerRecord record) {
    // Validation runs before the lock is taken, since it reads only the record.
    if (std::string problem = PlayerRecordProblem(record); !problem.empty())
        return problem;
    const std::lock_guard lock(mutex_);
    // The duplicate check and the insert share one lock, so two threads adding the same key cannot
    // both succeed.
    for (const Entry& e : records_)
        if (e->key == record.key)
            return "there is a player '" + record.key + "' already";
    // Records kept for comparison stay last.
    const bool last = record.forComparison;
    // A normal record goes before the first comparison record, or at the end when there is none.
    // For example, with expert, casual, random, a new "fast" lands between casual and random.
    const auto at = last ? records_.end()
                         : std::find_if(records_.begin(), records_.end(),
                                        [](const Entry& e) { return e->forComparison; });
    records_.insert(at, std::make_shared<const PlayerRecord>(std::move(record)));
    return {};
}

std::string PlayerRegistry::Put(PlayerRecord record) {
    if (std::string problem = PlayerRecordProblem(record); !problem.empty())
        return problem;
    {
        const std::lock_guard lock(mutex_);
        // The record is replaced in place only when the comparison flag matches, since a changed
        // flag would move it to the other group. The new record gets a fresh shared pointer, so
        // holders of the old entry keep the old record.
        for (Entry& e : records_)
            if (e->key == record.key && e->forComparison == record.forComparison) {
                e = std::make_shared<const PlayerRecord>(std::move(record));
                return {};
            }
    }
    // This point is reached only when no entry matched above, so the record was not moved from and
    // its key is whole. Removing first drops an entry of the same key with the other flag, and Add
    // then places the record in its own group.
    Remove(record.key);
    return Add(std::move(record));
}

bool PlayerRegistry::Remove(std::string_view key) {
    const std::lock_guard lock(mutex_);
    // erase_if returns the number of entries removed, so the result is true when at least one had
    // this key.
    return std::erase_if(records_, [key](const Entry& e) { return e->key == key; }) > 0;
}

PlayerRegistry& Players() {
    // Made on the first call, with the built-in players, and shared by every caller for the rest
    // of the run.
    static PlayerRegistry registry;
    return registry;
}

} // namespace dovrane
