/*
 * Works on a per-user private folder through one directory descriptor. Open makes the path the way
 * mkdir -p would, with mode 0700, and opens it without following a link. It refuses the folder
 * unless it is a directory owned by the effective user, and tightens its mode to 0700. The outcome
 * is cached in opened_, fd_ and problem_, and every other method calls Open first and then uses
 * *at calls relative to fd_. Write goes through a temporary file that is renamed over its target;
 * Files clears such temporaries once they are stale, and Trim drops the oldest files until a byte
 * limit holds.
 */
#include "PrivateFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dovrane {

namespace {

// Sits between a file's name and the writer's suffix, so Files can recover the name a temporary
// belongs to by cutting at the first mark.
constexpr std::string_view TemporaryMark = ".tmp-";
// A temporary file older than this was left by a process that died writing.
constexpr time_t TemporaryLifeSeconds = 3600;

std::string SystemReason(int error) {
    // generic_category turns an errno value into its usual message text.
    return std::error_code(error, std::generic_category()).message();
}

bool Older(const PrivateFolder::File& a, const PrivateFolder::File& b) {
    // Orders by modification time down to the nanosecond, and then by name, so files with equal
    // times still sort the same way every run.
    if (a.modified.tv_sec != b.modified.tv_sec)
        return a.modified.tv_sec < b.modified.tv_sec;
    if (a.modified.tv_nsec != b.modified.tv_nsec)
        return a.modified.tv_nsec < b.modified.tv_nsec;
    return a.name < b.name;
}

// Opens a regular file of the folder for reading, never through a link.
int OpenRegular(int folder, const std::string& name, struct stat& st) {
    // O_NOFOLLOW makes openat fail when the name itself is a symbolic link. O_NONBLOCK keeps the
    // open from waiting on a FIFO before fstat rejects it as not regular.
    const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The checks are made on the opened descriptor, not on the name, so the file that is checked
    // is the file that is read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool ReadAll(int fd, std::string& bytes) {
    std::size_t got = 0;
    // The buffer is sized from fstat. A file that shrank meanwhile ends in a short read and the
    // buffer is cut to what arrived; a file that grew yields only its first st_size bytes.
    while (got < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        // A read interrupted by a signal is simply retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return true;
}

} // namespace

std::string DefaultStateFolder() {
    // Relative values are ignored. An empty result makes a PrivateFolder refuse itself with "not
    // an absolute path".
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::string(state) + "/dovrane";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/state/dovrane";
    return {};
}

PrivateFolder::PrivateFolder(std::string path) : path_(std::move(path)) {}

PrivateFolder::~PrivateFolder() {
    if (fd_ >= 0)
        close(fd_);
}

std::string PrivateFolder::Problem() {
    // Forces the first Open, so the text reflects the checks even when nothing else has used the
    // folder yet.
    Open();
    return problem_;
}

bool PrivateFolder::Open() {
    // The first outcome sticks: a folder that failed is not tried again by this object, and its
    // problem_ text stays.
    if (opened_)
        return fd_ >= 0;
    opened_ = true;
    if (path_.empty() || path_.front() != '/') {
        problem_ = "no place for it: not an absolute path";
        return false;
    }
    // The folder and the parents it lacks, as mkdir -p makes them, each
    // open to its owner only; a parent that is there is left as it is.
    for (std::size_t at = path_.find('/', 1);; at = path_.find('/', at + 1)) {
        const std::string part = path_.substr(0, at);
        if (!part.empty() && part.back() != '/' && mkdir(part.c_str(), 0700) != 0 &&
            errno != EEXIST) {
            problem_ = "cannot be made: " + SystemReason(errno);
            return false;
        }
        if (at == std::string::npos)
            break;
    }
    // Opened without following a link, and changed through the descriptor
    // alone: never a folder that a link points to.
    const int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat link {};
        // The lstat only picks the message; the refusal has already come from the failed open.
        if (lstat(path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            problem_ = "is a symbolic link";
        else if (error == ENOTDIR || error == ELOOP)
            problem_ = "is not a folder";
        else
            problem_ = "cannot be opened: " + SystemReason(error);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        problem_ = "is not a folder";
        close(fd);
        return false;
    }
    // Compared with the effective user id, which is the one that creates the files written here.
    if (st.st_uid != geteuid()) {
        problem_ = "belongs to another user";
        close(fd);
        return false;
    }
    // The mask 07777 includes the setuid, setgid and sticky bits, so any of those, or any group or
    // other permission, triggers an fchmod through the descriptor.
    if ((st.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0) {
        problem_ = "cannot be made private: " + SystemReason(errno);
        close(fd);
        return false;
    }
    // The descriptor is kept for every later call and is closed only in the destructor.
    fd_ = fd;
    return true;
}

std::vector<PrivateFolder::File> PrivateFolder::Files(const NameFilter& ours) {
    std::vector<File> files;
    if (!Open())
        return files;
    // A second descriptor is opened for the listing, because fdopendir takes ownership and
    // closedir closes it, while fd_ must stay open.
    const int fd = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return files;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return files;
    }
    const time_t now = time(nullptr);
    while (const dirent* e = readdir(dir)) {
        const std::string_view name = e->d_name;
        // "a.bin.tmp-123-4" splits at the mark into "a.bin". It counts as a temporary only when
        // the filter accepts that base name, so only leftovers of this caller's files are touched.
        const std::size_t mark = name.find(TemporaryMark);
        const bool temporary = mark != std::string_view::npos && ours(name.substr(0, mark));
        if (!temporary && !ours(name))
            continue;
        struct stat st {};
        // With AT_SYMLINK_NOFOLLOW a link is stat'ed as itself, so it fails S_ISREG and is
        // skipped.
        if (fstatat(fd_, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (temporary) {
            // Only temporaries unmodified for more than an hour are removed; one being written now
            // is younger and is left alone.
            if (now - st.st_mtim.tv_sec > TemporaryLifeSeconds)
                unlinkat(fd_, e->d_name, 0);
            continue;
        }
        files.push_back({std::string(name), static_cast<std::uint64_t>(st.st_size), st.st_mtim});
    }
    closedir(dir);
    return files;
}

std::optional<std::string> PrivateFolder::Read(const std::string& name, std::uint64_t maxBytes) {
    if (!Open())
        return std::nullopt;
    struct stat st {};
    const int fd = OpenRegular(fd_, name, st);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> bytes;
    // A file larger than maxBytes gives nullopt, the same as a missing one, without anything being
    // read.
    if (static_cast<std::uint64_t>(st.st_size) <= maxBytes) {
        bytes.emplace(static_cast<std::size_t>(st.st_size), '\0');
        ReadAll(fd, *bytes);
    }
    close(fd);
    return bytes;
}

std::optional<std::string> PrivateFolder::ReadTail(const std::string& name, std::uint64_t count) {
    if (!Open())
        return std::nullopt;
    struct stat st {};
    const int fd = OpenRegular(fd_, name, st);
    if (fd < 0)
        return std::nullopt;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // With size 1000 and count 300, reading starts at 700 and takes 300 bytes; with count 5000 it
    // starts at 0 and takes all 1000.
    const std::uint64_t from = size > count ? size - count : 0;
    std::optional<std::string> bytes;
    if (lseek(fd, static_cast<off_t>(from), SEEK_SET) >= 0) {
        bytes.emplace(static_cast<std::size_t>(size - from), '\0');
        ReadAll(fd, *bytes);
    }
    close(fd);
    return bytes;
}

bool PrivateFolder::Write(const std::string& name, std::string_view bytes, std::string* reason) {
    // The reason is stored only when the caller passed somewhere to put it; the result is false in
    // every case.
    const auto fail = [reason](std::string why) {
        if (reason)
            *reason = std::move(why);
        return false;
    };
    if (!Open())
        return fail(path_ + ": " + problem_);
    // The process id and a per-object counter keep temporary names apart across processes and
    // calls, and O_EXCL refuses an existing file instead of writing into it.
    const std::string temporary = name + std::string(TemporaryMark) + std::to_string(getpid()) +
                                  '-' + std::to_string(++written_);
    const int fd =
        openat(fd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(SystemReason(errno));
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 while bytes remain is given EIO, so the loop cannot spin
            // forever.
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // close can report a write error that was deferred, so its error counts only if nothing failed
    // before it.
    if (close(fd) != 0 && error == 0)
        error = errno;
    // Within one folder, renameat swaps the target in one step, so readers see either the old file
    // or the new one, never part of one.
    if (error == 0 && renameat(fd_, temporary.c_str(), fd_, name.c_str()) != 0)
        error = errno;
    if (error != 0) {
        // On any failure the temporary is removed and the target is left as it was.
        unlinkat(fd_, temporary.c_str(), 0);
        return fail(SystemReason(error));
    }
    return true;
}

void PrivateFolder::Touch(const std::string& name) {
    if (Open())
        utimensat(fd_, name.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
}

bool PrivateFolder::Remove(const std::string& name) {
    if (!Open())
        return false;
    // ENOENT counts as success, because the file is gone either way.
    return unlinkat(fd_, name.c_str(), 0) == 0 || errno == ENOENT;
}

void PrivateFolder::Trim(std::uint64_t maxBytes, const NameFilter& ours) {
    std::vector<File> files = Files(ours);
    std::uint64_t total = 0;
    for (const File& f : files)
        total += f.size;
    if (total <= maxBytes)
        return;
    // Files are removed oldest first. A file that cannot be removed stays counted, and the loop
    // goes on to the next one. For example, with a limit of 100 and files of 60, 50 and 40 bytes,
    // oldest first, the total of 150 loses the 60 and stops at 90.
    std::sort(files.begin(), files.end(), Older);
    for (const File& f : files) {
        if (total <= maxBytes)
            break;
        if (Remove(f.name))
            total -= f.size;
    }
}

} // namespace dovrane
