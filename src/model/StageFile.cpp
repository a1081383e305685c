#include "StageFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <istream>
#include <limits>
#include <ostream>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dovrane {

namespace {

// ---------------------------------------------------------------- writing

constexpr std::size_t MaxRecordLength = 40; // 3+11+3+3+6+6 digits, 5 commas, CR LF

void AppendNumber(std::string& out, long value) {
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

// ---------------------------------------------------------------- reading

// Longest field text that is looked at. A longer field cannot be a value in
// range (except with absurd leading zeros) and is a field that is not stored.
constexpr std::size_t MaxFieldLength = 32;

struct Field {
    char text[MaxFieldLength];
    std::size_t length = 0;
    bool tooLong = false;
    StagePosition start; // kept only by a scanner that tracks positions
};

bool IsSeparator(char c) {
    return c == ',' || c == '\n' || c == '\r';
}

// The first comma, CR or LF in [begin, end), or end. Fields are short, so the
// first bytes are looked at one by one; past them, eight at a time, so that a
// long field is passed over quickly.
const char* FindSeparator(const char* begin, const char* end) {
    constexpr std::ptrdiff_t ShortField = 16;
    const char* const near = end - begin > ShortField ? begin + ShortField : end;
    const char* p = std::find_if(begin, near, IsSeparator);
    if (p != near || near == end)
        return p;
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    // Non-zero when a byte of v is the byte that pattern repeats.
    auto has = [](std::uint64_t v, std::uint64_t pattern) {
        v ^= pattern;
        return (v - ones) & ~v & highs;
    };
    for (; end - p >= 8; p += 8) {
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        if ((has(v, ones * ',') | has(v, ones * '\n') | has(v, ones * '\r')) != 0)
            break;
    }
    return std::find_if(p, end, IsSeparator);
}

// Splits the input into fields. With Track, it also counts lines and
// columns; without, it does no more work than the splitting.
template <bool Track> class FieldScanner {
  public:
    explicit FieldScanner(std::streambuf& in) : in_(in) {}

    // True when no byte is left to read.
    bool atEnd() { return pos_ == len_ && !fill(); }

    // Reads the next field; false when the input is exhausted. A field ends
    // at a comma, a line end (CR LF, or a lone CR or LF) or the end of input.
    bool next(Field& field) {
        if (atEnd())
            return false;
        field.length = 0;
        field.tooLong = false;
        if constexpr (Track)
            field.start = here();
        for (;;) {
            if (pos_ == len_ && !fill())
                return true;
            const char* begin = buffer_ + pos_;
            const char* end = buffer_ + len_;
            const char* stop = FindSeparator(begin, end);
            append(field, begin, stop);
            pos_ = static_cast<std::size_t>(stop - buffer_);
            if (stop == end)
                continue;
            const char separator = *stop; // fill() below reuses the buffer
            ++pos_;
            if (separator == '\r' && (pos_ < len_ || fill()) && buffer_[pos_] == '\n')
                ++pos_;
            if constexpr (Track) {
                if (separator != ',')
                    newLine();
            }
            return true;
        }
    }

    // Passes over spaces, tabs, commas and line ends. Returns false at the end
    // of the input, or true with the position of the first other byte, which
    // stays unread.
    bool skipBlank(StagePosition& at) {
        static_assert(Track);
        for (;;) {
            if (pos_ == len_ && !fill())
                return false;
            const char c = buffer_[pos_];
            if (c != ' ' && c != '\t' && c != ',' && c != '\r' && c != '\n') {
                at = here();
                return true;
            }
            ++pos_;
            if (c == '\r' && (pos_ < len_ || fill()) && buffer_[pos_] == '\n')
                ++pos_;
            if (c == '\r' || c == '\n')
                newLine();
        }
    }

    // The position of the next byte.
    StagePosition here() const {
        static_assert(Track);
        return {line_, consumed_ + pos_ - lineStart_ + 1};
    }

  private:
    static void append(Field& field, const char* begin, const char* end) {
        const auto n = static_cast<std::size_t>(end - begin);
        if (field.tooLong || n == 0)
            return;
        if (field.length + n > MaxFieldLength) {
            field.tooLong = true;
            return;
        }
        std::memcpy(field.text + field.length, begin, n);
        field.length += n;
    }

    void newLine() {
        ++line_;
        lineStart_ = consumed_ + pos_;
    }

    bool fill() {
        if (eof_)
            return false;
        const std::streamsize n = in_.sgetn(buffer_, sizeof buffer_);
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        if constexpr (Track)
            consumed_ += len_;
        pos_ = 0;
        len_ = static_cast<std::size_t>(n);
        return true;
    }

    std::streambuf& in_;
    char buffer_[1 << 16];
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool eof_ = false;
    // Tracked positions: bytes of the input before buffer_, the line number
    // and the offset in the input where that line starts.
    std::uint64_t consumed_ = 0;
    std::uint64_t line_ = 1;
    std::uint64_t lineStart_ = 0;
};

using Outcome = StageReadObserver::Outcome;

// Stored with the value if the field is a decimal integer (optional minus
// sign, spaces or tabs around it) within [low, high]; text is the field
// without those spaces and tabs.
Outcome ParseField(const Field& field, long low, long high, long& value, std::string_view& text) {
    if (field.tooLong)
        return Outcome::TooLong;
    const char* begin = field.text;
    const char* end = field.text + field.length;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (begin != end && blank(*begin))
        ++begin;
    while (end != begin && blank(end[-1]))
        --end;
    text = std::string_view(begin, static_cast<std::size_t>(end - begin));
    if (begin == end)
        return Outcome::Blank;
    if (*begin == '+')
        return Outcome::NotANumber;
    long parsed = 0;
    const auto result = std::from_chars(begin, end, parsed);
    if (result.ptr != end)
        return Outcome::NotANumber;
    if (result.ec == std::errc::result_out_of_range)
        return Outcome::OutOfRange;
    if (result.ec != std::errc())
        return Outcome::NotANumber;
    if (parsed < low || parsed > high)
        return Outcome::OutOfRange;
    value = parsed;
    return Outcome::Stored;
}

// Reads the next field into target if it holds a value for it; false when
// the input has no more fields.
template <bool Observed, typename T>
bool StoreField(FieldScanner<Observed>& scanner, Field& field, T& target,
                [[maybe_unused]] StageReadObserver* observer, [[maybe_unused]] int slot,
                [[maybe_unused]] StageField which) {
    if (!scanner.next(field))
        return false;
    long value = 0;
    std::string_view text;
    const Outcome outcome = ParseField(field, std::numeric_limits<T>::min(),
                                       std::numeric_limits<T>::max(), value, text);
    if (outcome == Outcome::Stored)
        target = static_cast<T>(value);
    if constexpr (Observed) {
        StagePosition at = field.start;
        if (!text.empty())
            at.column += static_cast<std::uint64_t>(text.data() - field.text);
        observer->Field({slot, which, at, text, outcome});
    }
    return true;
}

template <bool Observed>
void ReadRecords(std::streambuf& in, BrickTable& table, StageReadObserver* observer) {
    FieldScanner<Observed> scanner(in);
    Field field;
    for (int k = 0; k < SlotCount; ++k) {
        if constexpr (Observed) {
            if (k == GridCellCount)
                observer->LastRecord(scanner.here());
        }
        Brick& b = table[static_cast<std::size_t>(k)];
        int read = 0;
        read += StoreField(scanner, field, b.Hardness, observer, k, StageField::Hardness);
        read += StoreField(scanner, field, b.Color, observer, k, StageField::Color);
        read += StoreField(scanner, field, b.Height, observer, k, StageField::Height);
        read += StoreField(scanner, field, b.Width, observer, k, StageField::Width);
        read += StoreField(scanner, field, b.X, observer, k, StageField::X);
        read += StoreField(scanner, field, b.Y, observer, k, StageField::Y);
        if constexpr (Observed) {
            if (read > 0 && read < FieldsPerRecord)
                observer->EndInsideRecord(k, read, scanner.here());
        }
        // The end of the input is looked at only after a whole record, so an
        // empty input still attempts (and stores nothing into) slot 0.
        if (scanner.atEnd()) {
            if constexpr (Observed)
                observer->End(scanner.here());
            return;
        }
    }
    // The table is full. The reader stores nothing more; an observer is told
    // whether anything but blanks follows.
    if constexpr (Observed) {
        StagePosition at;
        if (scanner.skipBlank(at))
            observer->DataAfterLastRecord(at);
        else
            observer->End(scanner.here());
    }
}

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

bool WriteAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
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

// Creates an empty temporary file beside target; returns its descriptor and
// fills tempPath, or -1 with errno set.
// The folder that holds the file at target.
std::filesystem::path FolderOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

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

} // namespace

std::string FormatStage(const BrickTable& table) {
    std::string out;
    out.reserve(GridCellCount * MaxRecordLength);
    for (int k = 0; k < GridCellCount; ++k) {
        const Brick& b = table[static_cast<std::size_t>(k)];
        AppendNumber(out, b.Hardness);
        out += ',';
        AppendNumber(out, b.Color);
        out += ',';
        AppendNumber(out, b.Height);
        out += ',';
        AppendNumber(out, b.Width);
        out += ',';
        AppendNumber(out, b.X);
        out += ',';
        AppendNumber(out, b.Y);
        out += "\r\n";
    }
    return out;
}

void WriteStage(std::ostream& out, const BrickTable& table) {
    const std::string text = FormatStage(table);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

const char* StageFieldName(StageField field) {
    switch (field) {
    case StageField::Hardness:
        return "Hardness";
    case StageField::Color:
        return "Color";
    case StageField::Height:
        return "Height";
    case StageField::Width:
        return "Width";
    case StageField::X:
        return "X";
    case StageField::Y:
        return "Y";
    }
    return "?";
}

void ReadStage(std::streambuf& in, BrickTable& table) {
    ReadRecords<false>(in, table, nullptr);
}

void ReadStage(std::streambuf& in, BrickTable& table, StageReadObserver& observer) {
    ReadRecords<true>(in, table, &observer);
}

void ReadStage(std::istream& in, BrickTable& table) {
    if (std::streambuf* buf = in.rdbuf())
        ReadStage(*buf, table);
}

StageReadResult ReadStageFile(const std::string& path, BrickTable& table,
                              StageReadObserver* observer) {
    using Status = StageReadResult::Status;
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return {Status::Missing, {}};
        return {Status::Unreadable, std::strerror(error)};
    }
    FdCloser closer(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return {Status::Unreadable, std::strerror(errno)};
    if (S_ISDIR(info.st_mode))
        return {Status::Unreadable, std::strerror(EISDIR)};
    if (!S_ISREG(info.st_mode))
        return {Status::Unreadable, "Not a regular file"};
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    FdStreamBuf buffer(fd);
    if (observer)
        ReadStage(buffer, table, *observer);
    else
        ReadStage(buffer, table);
    if (buffer.error() != 0)
        return {Status::Unreadable, std::strerror(buffer.error())};
    return {Status::Read, {}};
}

bool WriteStageFile(const std::string& path, const BrickTable& table, std::string* reason) {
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
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    const std::string text = FormatStage(table);
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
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
    return true;
}

} // namespace dovrane
