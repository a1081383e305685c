#include "StageFile.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <streambuf>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dovrane {

namespace {

// A read-only stream buffer over a file descriptor that remembers the first
// read error.
class FdStreamBuf : public std::streambuf {
  public:
    explicit FdStreamBuf(int fd) : fd_(fd) {}
    int error() const { return error_; }

  protected:
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        std::streamsize total = 0;
        while (total < n && gptr() != egptr()) { // anything buffered by underflow
            s[total++] = *gptr();
            gbump(1);
        }
        while (total < n) {
            const std::streamsize got = readSome(s + total, n - total);
            if (got <= 0)
                break;
            total += got;
        }
        return total;
    }

    int_type underflow() override {
        const std::streamsize got = readSome(one_, sizeof one_);
        if (got <= 0)
            return traits_type::eof();
        setg(one_, one_, one_ + got);
        return traits_type::to_int_type(one_[0]);
    }

  private:
    std::streamsize readSome(char* s, std::streamsize n) {
        if (error_ != 0)
            return -1;
        for (;;) {
            const ssize_t got = ::read(fd_, s, static_cast<std::size_t>(n));
            if (got >= 0)
                return got;
            if (errno != EINTR) {
                error_ = errno;
                return -1;
            }
        }
    }

    int fd_;
    int error_ = 0;
    char one_[4096];
};

class FdCloser {
  public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

bool Fail(std::string* reason, int error) {
    if (reason)
        *reason = std::strerror(error);
    return false;
}

bool WriteAll(int fd, std::string_view text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) { // nothing written and no reason given: trying again would loop for ever
            errno = EIO;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// The file that a save replaces: the path itself, or the end of a chain of
// symbolic links so that the link stays a link, also when the file it names
// does not exist yet. A loop is left for stat() to report.
std::filesystem::path SaveTarget(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path target(path);
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(target, ec)); ++hops) {
        const fs::path next = fs::read_symlink(target, ec);
        if (ec)
            break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

// The folder that holds the file at target.
std::filesystem::path FolderOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

// Creates an empty temporary file beside target; returns its descriptor and
// fills tempPath, or -1 with errno set.
int CreateTemporary(const std::filesystem::path& target, std::string& tempPath) {
    const std::filesystem::path folder = FolderOf(target);
    // Built with append, not "." + string: g++ 12 at -O3 reports a false
    // -Wrestrict for operator+(const char*, std::string&&).
    const std::string ownStem = std::string(".").append(target.filename().string());
    for (const std::string& stem : {ownStem, std::string(".dovrane")}) {
        tempPath = (folder / (stem + ".XXXXXX")).string();
        const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
        if (fd >= 0 || errno != ENAMETOOLONG)
            return fd;
    }
    return -1;
}

// The umask as the process held it at start, for systems without
// /proc/self/status (a later change of the umask is not seen there). Read
// before main(), while no other thread can create a file between the two
// umask() calls.
const mode_t StartUmask = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}();

// The process's umask, read without changing it: umask() can only be read by
// setting it, and a file another thread creates meanwhile would get the
// wrong mode. Linux shows it in /proc/self/status ("Umask:\t0022").
mode_t CurrentUmask() {
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return StartUmask;
    FdCloser closer(fd);
    char text[4096];
    std::size_t length = 0;
    for (;;) {
        const ssize_t n = ::read(fd, text + length, sizeof text - length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        length += static_cast<std::size_t>(n);
        if (length == sizeof text)
            break;
    }
    const std::string_view status(text, length);
    constexpr std::string_view key = "\nUmask:";
    const std::size_t at = status.find(key);
    if (at == std::string_view::npos)
        return StartUmask;
    const char* p = status.data() + at + key.size();
    const char* const end = status.data() + status.size();
    while (p != end && (*p == ' ' || *p == '\t'))
        ++p;
    unsigned mask = 0;
    const auto [stop, error] = std::from_chars(p, end, mask, 8);
    if (error != std::errc() || stop == p || mask > 0777)
        return StartUmask;
    return static_cast<mode_t>(mask);
}

} // namespace

StageReadResult ReadStageFile(const std::string& path, BrickTable& table,
                              StageReadObserver* observer) {
    using Status = StageReadResult::Status;
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return {Status::Missing, {}, {}};
        return {Status::Unreadable, std::strerror(error), {}};
    }
    FdCloser closer(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return {Status::Unreadable, std::strerror(errno), {}};
    if (S_ISDIR(info.st_mode))
        return {Status::Unreadable, std::strerror(EISDIR), {}};
    if (!S_ISREG(info.st_mode))
        return {Status::Unreadable, "Not a regular file", {}};
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    StageReadResult result = ReadStageDescriptor(fd, table, observer);
    result.identity = IdentityOf(info);
    return result;
}

StageReadResult ReadStageDescriptor(int fd, BrickTable& table, StageReadObserver* observer) {
    FdStreamBuf buffer(fd);
    if (observer)
        ReadStage(buffer, table, *observer);
    else
        ReadStage(buffer, table);
    if (buffer.error() != 0)
        return {StageReadResult::Status::Unreadable, std::strerror(buffer.error()), {}};
    return {StageReadResult::Status::Read, {}, {}};
}

bool WriteStageFile(const std::string& path, const BrickTable& table, std::string* reason,
                    FileIdentity* written) {
    return ReplaceFile(path, FormatStage(table), reason, written);
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* reason,
                 FileIdentity* written) {
    if (path.empty())
        return Fail(reason, ENOENT);
    const std::filesystem::path target = SaveTarget(path);

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode))
            return Fail(reason, EISDIR);
        if (!S_ISREG(existing.st_mode))
            return Fail(reason, EINVAL);
        // access() tells a read-only file system (EROFS) from a missing
        // permission. A file that its owner made read-only stays as it is,
        // even for root.
        if (::access(target.c_str(), W_OK) != 0)
            return Fail(reason, errno);
        if ((existing.st_mode & 0222) == 0)
            return Fail(reason, EACCES);
    } else if (errno != ENOENT) {
        return Fail(reason, errno);
    }

    std::string tempPath;
    const int fd = CreateTemporary(target, tempPath);
    if (fd < 0)
        return Fail(reason, errno);
    FdCloser closer(fd);

    mode_t mode = 0;
    if (exists) {
        mode = existing.st_mode & 07777;
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            // Keeping the owner is best effort: only root may give files away.
        }
    } else {
        mode = 0666 & ~CurrentUmask();
    }

    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    // The rename keeps the inode and the times of what was written.
    struct stat done {};
    if (ok && written) {
        ok = ::fstat(fd, &done) == 0;
        error = ok ? 0 : errno;
    }
    if (::close(closer.release()) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(tempPath.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(tempPath.c_str());
        return Fail(reason, error);
    }
    // Make the rename itself durable; a failure here no longer risks the data.
    const int dirFd = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    if (written)
        *written = IdentityOf(done);
    return true;
}

} // namespace dovrane
