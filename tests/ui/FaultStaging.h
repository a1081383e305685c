// Ways to stage file system faults for the window tests, also when the tests
// run as root, for whom permission bits alone stop nothing.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace dovrane::test {

inline QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// Every entry of a folder, hidden ones included, so that a temporary file
// left behind shows.
// Bytes of noise from a fixed generator with every digit turned into a
// comma, so that no field of it reads as a value.
inline QByteArray NoiseWithoutDigits(qsizetype size) {
    QByteArray noise(size, '\0');
    std::uint32_t x = 12345;
    for (char& c : noise) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
        if (c >= '0' && c <= '9')
            c = ',';
    }
    return noise;
}

inline QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

inline QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The bytes of a file, or a marker that no file holds when it cannot be read.
inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The permission bits of what stat() finds at path, or 0.
inline unsigned ModeOf(const QString& path) {
    struct stat st {};
    return ::stat(Native(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// While it lives, the calling thread works without CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH, so that root meets permission bits as the owner of a
// file does. Capabilities belong to a thread; the windows and the file
// commands run on the thread that creates this. For other users it changes
// nothing. Works() tells whether permission bits now stop this thread.
class OwnerPermissions {
  public:
    OwnerPermissions() {
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        constexpr unsigned dac = 1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH;
        reduced[0].effective &= ~dac;
        changed_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~OwnerPermissions() {
        if (changed_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    OwnerPermissions(const OwnerPermissions&) = delete;
    OwnerPermissions& operator=(const OwnerPermissions&) = delete;

    // Tries to create a file in a folder without write permission.
    static bool Works(const QString& scratch) {
        const QByteArray folder = Native(scratch + QStringLiteral("/.probe"));
        if (::mkdir(folder.constData(), 0555) != 0)
            return false;
        const QByteArray file = folder + "/file";
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const bool refused = fd < 0 && errno == EACCES;
        if (fd >= 0) {
            ::close(fd);
            ::unlink(file.constData());
        }
        ::rmdir(folder.constData());
        return refused;
    }

  private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool changed_ = false;
};

// While it lives, files of this process cannot grow past limit bytes and a
// write beyond it fails with EFBIG instead of raising SIGXFSZ: a disk that
// fills up part-way through a save.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit reduced{limit, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &reduced);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

// Small file systems mounted for one test. The calling thread first moves
// into a mount namespace of its own whose mounts do not propagate, so that
// nothing mounted here is seen outside this process or outlives it. Needs
// CAP_SYS_ADMIN; Available() says whether it was granted.
class PrivateMounts {
  public:
    PrivateMounts() {
        available_ = ::unshare(CLONE_NEWNS) == 0 &&
                     ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (!available_)
            reason_ = QString::fromLocal8Bit(std::strerror(errno));
    }
    bool Available() const { return available_; }
    QString Reason() const { return reason_; }

    // A tmpfs of the given size at folder (which must exist).
    bool MountTmpfs(const QString& folder, int kilobytes) {
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
        if (::mount("tmpfs", Native(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0)
            return false;
        mounted_ << folder;
        return true;
    }
    bool RemountReadOnly(const QString& folder) {
        return ::mount(nullptr, Native(folder).constData(), nullptr,
                       MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }
    // Unmounts everything mounted since the last call, newest first.
    void UnmountAll() {
        while (!mounted_.isEmpty())
            ::umount2(Native(mounted_.takeLast()).constData(), MNT_DETACH);
    }

  private:
    bool available_ = false;
    QString reason_;
    QStringList mounted_;
};

} // namespace dovrane::test
