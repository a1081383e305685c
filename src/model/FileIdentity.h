// What names one version of a file on disk: the device and inode that tell
// which file a name reaches (through links, under another letter case), and
// the size and modification time that change when it is written again. A
// save that replaces a file by rename gives it a new inode, so two versions
// of one name differ in the inode too. POSIX.
#pragma once

#include <cstdint>
#include <string>

struct stat;

namespace dovrane {

struct FileIdentity {
    bool exists = false; // false: no file (the other fields are zero)
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0; // nanoseconds since the epoch
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of what stat() finds at path (links followed); a name with
// no file, or one that cannot be looked at, has none.
FileIdentity IdentityOf(const std::string& path);
FileIdentity IdentityOf(const struct stat& info);

// Whether the two are one file: both exist, on one device, with one inode.
bool SameFile(const FileIdentity& a, const FileIdentity& b);

// The identity as text, "device:inode:size:mtime" or "none", and back;
// false for text that is not one.
std::string FormatIdentity(const FileIdentity& identity);
bool ParseIdentity(const std::string& text, FileIdentity& identity);

} // namespace dovrane
