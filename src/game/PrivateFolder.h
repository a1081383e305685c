// A folder of files that belong to one person alone, as the cache of figures
// and the recorded plays are: made with the parents it lacks, open to its
// owner only, never used through a symbolic link, refused when it belongs to
// someone else; each file written whole or not at all, readable and writable
// by its owner only; and a limit on the bytes its files take, the oldest
// dropped first.
//
// POSIX calls relative to the folder's descriptor, so that nothing is ever
// read, written, removed or made private through a link. Not safe to share
// between threads: its owner guards it.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovrane {

class PrivateFolder {
  public:
    // Tells the names of the files a limit counts and drops.
    using NameFilter = std::function<bool(std::string_view name)>;

    struct File {
        std::string name;
        std::uint64_t size = 0;
        timespec modified{};
    };

    // The folder is made and checked at the first use.
    explicit PrivateFolder(std::string path);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& Path() const { return path_; }
    // Makes and checks the folder once; false when it cannot be used.
    bool Open();
    // Empty while the folder can be used; else why not, as one line: no
    // absolute path, it could not be made, it is a symbolic link or not a
    // folder, it belongs to another user.
    std::string Problem();

    // The regular files directly inside whose names `ours` accepts, in no
    // order. Temporary files of such names that a process left behind more
    // than an hour ago are removed on the way.
    std::vector<File> Files(const NameFilter& ours);
    // The bytes of a regular file, if it is there and holds at most maxBytes.
    std::optional<std::string> Read(const std::string& name, std::uint64_t maxBytes);
    // The last `count` bytes of a regular file (all of a shorter one).
    std::optional<std::string> ReadTail(const std::string& name, std::uint64_t count);
    // Replaces (or makes) the file with the bytes, whole or not at all, open
    // to its owner only. False, with the reason, when it could not; what was
    // there is then as it was.
    bool Write(const std::string& name, std::string_view bytes, std::string* reason = nullptr);
    // Marks the file as modified now: the last of its kind to be dropped.
    void Touch(const std::string& name);
    // Removes the file; true when it is gone.
    bool Remove(const std::string& name);
    // Drops files that `ours` accepts, the least recently modified first,
    // until those left take at most maxBytes.
    void Trim(std::uint64_t maxBytes, const NameFilter& ours);

  private:
    std::string path_;
    bool opened_ = false;
    int fd_ = -1;
    std::string problem_;
    std::uint64_t written_ = 0; // temporary files written, for their names
};

// $XDG_STATE_HOME/dovrane, or $HOME/.local/state/dovrane when XDG_STATE_HOME
// is unset or not an absolute path; empty when neither tells a place.
std::string DefaultStateFolder();

} // namespace dovrane
