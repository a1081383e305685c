// Finished figures kept on disk, so that a stage played once shows its
// figures at once after a restart, in the editor and on the command line
// alike: one file per request in $XDG_CACHE_HOME/dovrane/ (files 0600, the
// folder 0700), at most 50 MB, the least recently used dropped first.
//
// A request is everything the figures depend on: the stage's bricks, the
// rules, the player's parameters, the number of games and their seed, the
// time limit, whether figures per brick are wanted, and FiguresVersion. Its
// text (FiguresInput) names the file by a hash and is kept in the file,
// which answers only a request of exactly that text: a collision of hashes
// or an entry of another version is never shown. The file ends in a checksum
// of what comes before, so a torn or truncated write is told too. Entries
// are outside input: whatever a file holds, reading it gives figures that
// the request could have had, or nothing, and nothing is then replaced when
// the figures are stored again.
//
// The format and its reader are standard C++; the folder and its files are
// a PrivateFolder's. Safe to use from several threads and processes.
#pragma once

#include "Analysis.h"
#include "Brick.h"
#include "PrivateFolder.h"
#include "Simulate.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace dovrane {

// The figures of one table under one simulation's options.
struct FiguresRequest {
    FiguresRequest(const BrickTable& table, const SimulationOptions& options);

    BrickTable table{};
    // Only what the figures depend on is read from it (not the threads, the
    // stop flag or the progress).
    SimulationOptions options;
    std::string input; // FiguresInput of the two
    std::uint64_t hash = 0;
};

// The text of everything the figures of the table under the options depend
// on; equal texts give equal figures.
std::string FiguresInput(const BrickTable& table, const SimulationOptions& options);

// The entry for finished figures of the request: its bytes as stored.
std::string FormatFiguresEntry(const FiguresRequest& request, const PlayerFigures& figures);

// The body of an entry with the line that ends it, the checksum of the body.
std::string SealFiguresEntry(std::string body);

// The figures an entry holds for the request: empty unless the bytes are one
// whole entry of this version that answers exactly this request, with
// figures the request could have had (the runs it asked for, shares and
// times in range, its bricks in slot order). Bounded in time and memory by
// the size of the bytes; never throws but std::bad_alloc.
std::optional<PlayerFigures> ParseFiguresEntry(std::string_view bytes,
                                               const FiguresRequest& request);

class FigureCache {
  public:
    static constexpr std::uint64_t DefaultMaxBytes = 50ull * 1024 * 1024;
    // The largest entry kept or read.
    static constexpr std::uint64_t MaxEntryBytes = 16ull * 1024 * 1024;

    // $XDG_CACHE_HOME/dovrane, or $HOME/.cache/dovrane when XDG_CACHE_HOME is
    // unset or not an absolute path; empty when neither tells a place.
    static std::string DefaultFolder();

    // The folder is made and checked at the first use.
    explicit FigureCache(std::string folder, std::uint64_t maxBytes = DefaultMaxBytes);
    ~FigureCache();
    FigureCache(const FigureCache&) = delete;
    FigureCache& operator=(const FigureCache&) = delete;

    const std::string& Folder() const { return path_; }
    // Empty while the folder can be used; else why not, as one line: it
    // could not be made, it is a symbolic link or not a folder, it belongs
    // to someone else. The cache then finds and stores nothing.
    std::string Problem();

    // The figures kept for the request, and marks them as used now.
    std::optional<PlayerFigures> Find(const FiguresRequest& request);
    // Keeps finished figures of the request (all the games it asked for),
    // replacing what the file of its hash held, then drops the least
    // recently used entries beyond the size. False, with the reason, when
    // they could not be kept; what was there is then left as it was.
    bool Store(const FiguresRequest& request, const PlayerFigures& figures,
               std::string* reason = nullptr);
    // The bytes of the entries in the folder.
    std::uint64_t SizeOnDisk();

  private:
    std::mutex mutex_;
    std::string path_;
    PrivateFolder folder_; // guarded by mutex_
    std::uint64_t maxBytes_;
};

} // namespace dovrane
