/*
 * Keeps each game's recording as a file of its own in a private folder, and lists, reads,
 * summarizes and removes them. Every name read must pass IsRecordingName, and the same check is
 * handed to each listing, trim and removal. Add writes a new, uniquely named file and then trims
 * to the byte limit; Summarize reads only each file's tail and parses its end line with
 * PlayedSteps.
 */
#include "PlayFolder.h"

#include "GameView.h"
#include "Recording.h"

#include <algorithm>
#include <charconv>
#include <ctime>

#include <unistd.h>

namespace dovrane {

namespace {

constexpr std::size_t MaxNameLength = 64;

// The steps in play that a recording's end line gives, if its last line is
// one: "end REASON STEPS PLAYED HITS LOST".
std::optional<std::int64_t> PlayedSteps(std::string_view tail) {
    // Without a final newline the end line may be unfinished, so it counts as no game.
    if (tail.empty() || tail.back() != '\n')
        return std::nullopt;
    tail.remove_suffix(1);
    // The last line starts after the previous newline, or is the whole tail. E.g. "end lost 3000
    // 2400 12 1\n": skipping three words leaves "2400 12 1", and 2400 is returned.
    const std::size_t start = tail.rfind('\n');
    std::string_view line = start == std::string_view::npos ? tail : tail.substr(start + 1);
    if (line.substr(0, 4) != "end ")
        return std::nullopt;
    // The fourth word.
    for (int word = 0; word < 3; ++word) {
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos)
            return std::nullopt;
        line.remove_prefix(space + 1);
    }
    std::int64_t played = -1;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), played);
    // The number must be followed by a space and must not be negative.
    if (error != std::errc() || end == line.data() || *end != ' ' || played < 0)
        return std::nullopt;
    return played;
}

} // namespace

std::string PlayFolder::DefaultPath() {
    const std::string state = DefaultStateFolder();
    // No state folder gives no path, rather than "/plays" at the root.
    return state.empty() ? state : state + "/plays";
}

bool PlayFolder::IsRecordingName(std::string_view name) {
    // The stem must be non-empty and made of ASCII letters, digits, '-' or '_', so an accepted
    // name holds no '/'.
    if (name.size() <= Suffix.size() || name.size() > MaxNameLength ||
        name.substr(name.size() - Suffix.size()) != Suffix || name.front() == '.')
        return false;
    return std::all_of(name.begin(), name.end() - static_cast<std::ptrdiff_t>(Suffix.size()),
                       [](char c) {
                           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                                  (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
                       });
}

PlayFolder::PlayFolder(std::string path, std::uint64_t maxBytes)
    : folder_(std::move(path)), maxBytes_(maxBytes) {}

std::string PlayFolder::Problem() {
    return folder_.Problem();
}

bool PlayFolder::Add(std::string_view recording, std::string* reason) {
    // Refusing what exceeds MaxRecordingBytes lets Read, capped at that size, read back any
    // recording kept here.
    if (recording.size() > maxBytes_ || recording.size() > MaxRecordingBytes) {
        if (reason)
            *reason = "the recording is larger than the folder may hold";
        return false;
    }
    // Named by the time it was kept, so that names sort as the games came.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    // UTC time to the second, then milliseconds, process id and a per-object counter keep two
    // processes, or two Adds in one millisecond, apart; only digits and '-' come before the
    // suffix, so IsRecordingName accepts the name.
    const std::string name = std::string(stamp) + '-' + std::to_string(now.tv_nsec / 1000000) +
                             '-' + std::to_string(getpid()) + '-' + std::to_string(++added_) +
                             std::string(Suffix);
    if (!folder_.Write(name, recording, reason))
        return false;
    folder_.Trim(maxBytes_, IsRecordingName);
    return true;
}

std::vector<std::string> PlayFolder::Names() {
    std::vector<PrivateFolder::File> files = folder_.Files(IsRecordingName);
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        // Equal times fall back to the name, so the order is the same on every call.
        if (a.modified.tv_sec != b.modified.tv_sec)
            return a.modified.tv_sec < b.modified.tv_sec;
        if (a.modified.tv_nsec != b.modified.tv_nsec)
            return a.modified.tv_nsec < b.modified.tv_nsec;
        return a.name < b.name;
    });
    std::vector<std::string> names;
    for (PrivateFolder::File& f : files)
        names.push_back(std::move(f.name));
    return names;
}

std::optional<std::string> PlayFolder::Read(const std::string& name) {
    if (!IsRecordingName(name))
        return std::nullopt;
    return folder_.Read(name, MaxRecordingBytes);
}

PlayFolder::Summary PlayFolder::Summarize() {
    Summary summary;
    for (const PrivateFolder::File& f : folder_.Files(IsRecordingName)) {
        const std::optional<std::string> tail = folder_.ReadTail(f.name, 128);
        if (!tail)
            continue;
        if (const std::optional<std::int64_t> played = PlayedSteps(*tail)) {
            ++summary.games;
            summary.playedSeconds += static_cast<double>(*played) / GameField::StepsPerSecond;
        }
    }
    return summary;
}

int PlayFolder::Clear() {
    int removed = 0;
    for (const PrivateFolder::File& f : folder_.Files(IsRecordingName))
        removed += folder_.Remove(f.name);
    return removed;
}

} // namespace dovrane
