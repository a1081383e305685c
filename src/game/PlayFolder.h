// The plays recorded on this machine: one file per game (Recording.h) in
// $XDG_STATE_HOME/dovrane/plays/ (~/.local/state/dovrane/plays/), a private
// folder (PrivateFolder.h): the folder open to its owner only, each file
// too, at most 50 MB together, the oldest dropped first.
#pragma once

#include "PrivateFolder.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dovrane {

class PlayFolder {
  public:
    static constexpr std::uint64_t DefaultMaxBytes = 50ull * 1024 * 1024;
    // A recording file's name ends so.
    static constexpr std::string_view Suffix = ".play";

    // DefaultStateFolder()/plays; empty when there is no state folder.
    static std::string DefaultPath();
    // Whether a file of this name is a recording that the folder keeps.
    static bool IsRecordingName(std::string_view name);

    explicit PlayFolder(std::string path, std::uint64_t maxBytes = DefaultMaxBytes);

    const std::string& Path() const { return folder_.Path(); }
    // Empty while the folder can be used; else why not (PrivateFolder).
    std::string Problem();

    // Keeps one game's recording in a file of its own, then drops the oldest
    // recordings beyond the size. False, with the reason, when it could not
    // be kept (what was kept before stays as it was).
    bool Add(std::string_view recording, std::string* reason = nullptr);

    // The recordings' names, oldest first.
    std::vector<std::string> Names();
    // A recording's bytes, if it is there and not larger than a recording
    // can be.
    std::optional<std::string> Read(const std::string& name);

    struct Summary {
        int games = 0;
        double playedSeconds = 0; // with the ball in play, as their end lines say
    };
    // What the recordings hold, from their end lines alone (a file whose
    // end line is not a recording's counts as no game).
    Summary Summarize();
    // Removes every recording; how many were removed.
    int Clear();

  private:
    PrivateFolder folder_;
    std::uint64_t maxBytes_;
    std::uint64_t added_ = 0;
};

} // namespace dovrane
