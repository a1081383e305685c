// Who can play a stage by itself: each player is one record, its key, its
// captions and its parameters, in one registry that every list of players
// reads (the command line's --player and its help, the manual page, the
// play window's auto play, the difficulty window's columns). The built-in
// players come first; a player made at run time (read from a file, fitted to
// recorded play) is added to the same registry and found by its key.
#pragma once

#include "Player.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace dovrane {

struct PlayerRecord {
    // How the command line, files and settings name it: "expert". Lower-case
    // ASCII letters, digits and '-', starting with a letter, at most 32.
    std::string key;
    // What the windows call it (UTF-8): the difficulty window's column
    // heading and the play window's title (自動プレイ：上級者).
    std::string caption;
    // For help texts, after the key: "quick and precise, aims at the lowest
    // brick left".
    std::string summary;
    // The manual's opening of its entry, a sentence: "A quick, precise
    // person." PlayerText() adds what the parameters say.
    std::string description;
    PlayerParameters parameters;
    // Kept for comparison rather than as a kind of person: listed after the
    // others (the random player).
    bool forComparison = false;
};

// The players every registry starts with (a registry lists those kept for
// comparison last), and the first three of them by name.
const std::vector<PlayerRecord>& BuiltInPlayers();
const PlayerRecord& ExpertPlayer();
const PlayerRecord& CasualPlayer();
const PlayerRecord& RandomPlayer();

// The player the command line plays when none is named, and whose games the
// heat map shows.
inline constexpr std::string_view DefaultPlayerKey = "casual";

// Whether a key is spelt as PlayerRecord::key must be (files name players
// by it before the player is known).
bool KeyIsWellFormed(std::string_view key);

// Empty when the record can join a registry (its key well formed, a
// caption, parameters that PlayerProblem accepts); else what is wrong.
std::string PlayerRecordProblem(const PlayerRecord& record);

// What a player does, in words, from its parameters: "reacts 0.3 to 0.45 s
// after it looks, looks every 0.2 s, ...". Plain ASCII.
std::string PlayerText(const PlayerParameters& parameters);

class PlayerRegistry {
  public:
    using Entry = std::shared_ptr<const PlayerRecord>;

    // The built-in players (BuiltInPlayers): expert, casual, random.
    PlayerRegistry();

    // The player of that key (exactly as it is spelt), or null.
    Entry Find(std::string_view key) const;
    // Every player, in order: the built-in ones and those added after them,
    // the ones kept for comparison last. A copy: safe to keep while others
    // are added.
    std::vector<Entry> All() const;
    // The keys in that order, joined by ", " ("expert, casual, random").
    std::string Keys() const;

    // Adds a player, in order after those already there (but before the ones
    // kept for comparison). Empty on success; else why it was refused: a
    // record that PlayerRecordProblem refuses, or a key already taken.
    std::string Add(PlayerRecord record);
    // Adds the player, or puts it in place of the one of its key (where that
    // one stood). Empty on success; else why the record was refused.
    std::string Put(PlayerRecord record);
    // Takes out the player of that key, if there is one (a built-in one
    // too); true when one was taken out.
    bool Remove(std::string_view key);

  private:
    mutable std::mutex mutex_; // guards records_: players may be added while games run
    std::vector<Entry> records_;
};

// The program's registry. Safe to use from any thread.
PlayerRegistry& Players();

} // namespace dovrane
