/*
 * Builds file identities from stat results and converts them to and from colon-separated text, so
 * that a stored identity can be compared with a fresh one. SameFile matches on device and inode
 * only, which leaves size and time to tell versions apart.
 */
#include "FileIdentity.h"

#include <charconv>
#include <string_view>

#include <sys/stat.h>

namespace dovrane {

FileIdentity IdentityOf(const struct stat& info) {
    FileIdentity identity;
    identity.exists = true;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    identity.size = static_cast<std::int64_t>(info.st_size);
    // Seconds and nanoseconds fold into one count: 2 s and 5 ns give 2000000005.
    identity.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                          static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return identity;
}

FileIdentity IdentityOf(const std::string& path) {
    struct stat info {};
    // An empty path returns no identity without calling stat.
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return {};
    return IdentityOf(info);
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

std::string FormatIdentity(const FileIdentity& identity) {
    if (!identity.exists)
        return "none";
    return std::to_string(identity.device) + ':' + std::to_string(identity.inode) + ':' +
           std::to_string(identity.size) + ':' + std::to_string(identity.modifiedNs);
}

namespace {

// Reads one decimal number up to the next ':' or the end; false unless
// the whole field is one number.
template <typename T> bool Field(std::string_view& text, T& value, bool last) {
    const std::size_t end = last ? text.size() : text.find(':');
    // A non-last field without a following ':' fails, as does an empty field. On the last field
    // the whole rest must be one number, so text with more than four fields is rejected.
    if (end == std::string_view::npos || end == 0)
        return false;
    const char* first = text.data();
    const auto [stop, error] = std::from_chars(first, first + end, value);
    if (error != std::errc() || stop != first + end)
        return false;
    text.remove_prefix(last ? end : end + 1);
    return true;
}

} // namespace

bool ParseIdentity(const std::string& text, FileIdentity& identity) {
    if (text == "none") {
        identity = {};
        return true;
    }
    // Parsing goes into a local, so identity is left untouched when the text fails.
    FileIdentity read;
    read.exists = true;
    std::string_view rest(text);
    if (!Field(rest, read.device, false) || !Field(rest, read.inode, false) ||
        !Field(rest, read.size, false) || !Field(rest, read.modifiedNs, true) || read.size < 0)
        return false;
    identity = read;
    return true;
}

} // namespace dovrane
