#include "StageText.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <istream>
#include <iterator>
#include <limits>
#include <ostream>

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

} // namespace

std::string FormatStage(const BrickTable& table) {
    std::string out;
    out.reserve(GridCellCount * MaxRecordLength);
    for (int k = 0; k < GridCellCount; ++k) {
        AppendRecord(out, table[static_cast<std::size_t>(k)]);
        out += "\r\n";
    }
    return out;
}

void AppendRecord(std::string& out, const Brick& b) {
    const long fields[] = {b.Hardness, b.Color, b.Height, b.Width, b.X, b.Y};
    for (const long& field : fields) {
        if (&field != fields)
            out += ',';
        AppendNumber(out, field);
    }
}

namespace {

template <typename T> bool ParseValue(std::string_view text, T& target) {
    Field field;
    field.tooLong = text.size() > MaxFieldLength;
    if (!field.tooLong) {
        std::memcpy(field.text, text.data(), text.size());
        field.length = text.size();
    }
    long value = 0;
    std::string_view trimmed;
    if (ParseField(field, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), value,
                   trimmed) != Outcome::Stored)
        return false;
    target = static_cast<T>(value);
    return true;
}

} // namespace

bool ParseRecord(std::string_view line, Brick& brick) {
    std::string_view fields[FieldsPerRecord];
    for (int i = 0; i < FieldsPerRecord; ++i) {
        const std::size_t comma = line.find(',');
        if ((comma == std::string_view::npos) != (i == FieldsPerRecord - 1))
            return false;
        fields[i] = line.substr(0, comma);
        line.remove_prefix(comma == std::string_view::npos ? line.size() : comma + 1);
    }
    Brick b;
    if (!ParseValue(fields[0], b.Hardness) || !ParseValue(fields[1], b.Color) ||
        !ParseValue(fields[2], b.Height) || !ParseValue(fields[3], b.Width) ||
        !ParseValue(fields[4], b.X) || !ParseValue(fields[5], b.Y))
        return false;
    brick = b;
    return true;
}

void WriteStage(std::ostream& out, const BrickTable& table) {
    const std::string text = FormatStage(table);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

const char* StageFieldName(StageField field) {
    // In the order of the fields on a line, which is StageField's.
    static constexpr const char* names[FieldsPerRecord] = {"Hardness", "Color", "Height",
                                                           "Width",    "X",     "Y"};
    const auto index = static_cast<std::size_t>(field);
    return index < std::size(names) ? names[index] : "?";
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

} // namespace dovrane
