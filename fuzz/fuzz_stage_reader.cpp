// Fuzz harness for the stage reader. Any input is read into tables prefilled
// in two different ways; the results must agree with each other, with a
// plain field-by-field reading of the input, and with a read through a
// stream that hands out its bytes in small pieces. A read with an observer
// stores the same, and tells of the same events at the same places whatever
// the pieces. The writer's text of each result must have the file's format
// and read back to the same slots. A broken property traps.

#include "Brick.h"
#include "StageFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

using namespace dovrane;

namespace {

void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

// A read-only stream over bytes in memory that gives out at most `piece`
// bytes per read, so that field and line ends fall across buffer refills.
class PieceBuf : public std::streambuf {
  public:
    PieceBuf(const char* data, std::size_t size, std::size_t piece)
        : data_(data), size_(size), piece_(piece) {}

  protected:
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        const std::size_t want = std::min({static_cast<std::size_t>(n), piece_, size_ - pos_});
        std::memcpy(s, data_ + pos_, want);
        pos_ += want;
        return static_cast<std::streamsize>(want);
    }

    int_type underflow() override {
        return pos_ < size_ ? traits_type::to_int_type(data_[pos_]) : traits_type::eof();
    }

    int_type uflow() override {
        return pos_ < size_ ? traits_type::to_int_type(data_[pos_++]) : traits_type::eof();
    }

  private:
    const char* data_;
    std::size_t size_;
    std::size_t piece_;
    std::size_t pos_ = 0;
};

// Every byte of every field 0x7F: in range for each column, and unlike zero.
constexpr Brick SentinelBrick{0x7F7F, 0x7F7F, 0x7F, 0x7F, 0x7F7F7F7F, 0x7F};

BrickTable Sentinel() {
    BrickTable t;
    t.fill(SentinelBrick);
    return t;
}

// Fields longer than this the reader does not look inside.
constexpr std::size_t LongField = 32;

BrickTable Read(const std::string& text, BrickTable table) {
    std::istringstream in(text);
    ReadStage(in, table);
    return table;
}

// A field that one read stored and the other did not, or that the two reads
// stored differently, shows as a pair that differs without both halves being
// the prefill values.
template <typename T> void CheckField(T zeroRead, T sentinelRead, T sentinel) {
    Check(zeroRead == sentinelRead || (zeroRead == T{0} && sentinelRead == sentinel));
}

void CheckSameStores(const BrickTable& zero, const BrickTable& sentinel) {
    const Brick& s = SentinelBrick;
    for (std::size_t k = 0; k < zero.size(); ++k) {
        CheckField(zero[k].Hardness, sentinel[k].Hardness, s.Hardness);
        CheckField(zero[k].Color, sentinel[k].Color, s.Color);
        CheckField(zero[k].Height, sentinel[k].Height, s.Height);
        CheckField(zero[k].Width, sentinel[k].Width, s.Width);
        CheckField(zero[k].X, sentinel[k].X, s.X);
        CheckField(zero[k].Y, sentinel[k].Y, s.Y);
    }
}

// 480 lines of six decimal integers (no leading zeros, "-" only before a
// non-zero value) joined by commas, each line ending in CR LF.
void CheckWriterFormat(const std::string& text) {
    std::size_t pos = 0;
    for (int line = 0; line < GridCellCount; ++line) {
        for (int f = 0; f < 6; ++f) {
            if (pos < text.size() && text[pos] == '-')
                ++pos;
            const std::size_t digits = pos;
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
                ++pos;
            Check(pos > digits && pos - digits <= 10);
            Check(text[digits] != '0' ||
                  (pos - digits == 1 && (digits == 0 || text[digits - 1] != '-')));
            if (f < 5) {
                Check(pos < text.size() && text[pos] == ',');
                ++pos;
            }
        }
        Check(text.compare(pos, 2, "\r\n") == 0);
        pos += 2;
    }
    Check(pos == text.size());
}

// A plain second reading of the input, slot by slot, that the reader must
// match: fields end at a comma, CR LF, a lone CR or LF, or the end of the
// input; blanks (spaces, tabs) around a field are ignored; a field is stored
// only if it is an optional minus sign and decimal digits within its
// column's range; records are taken until the input ends or 481 are read.
// For fields longer than LongField bytes both outcomes, stored or not, are
// accepted.
class Expected {
  public:
    explicit Expected(const std::string& input) : in_(input) {}

    // `read` is the result of reading the input into a table whose every
    // slot was `prefill`.
    void check(const BrickTable& read, const Brick& prefill) {
        for (std::size_t k = 0; k < read.size(); ++k) {
            const Brick& b = read[k];
            field(b.Hardness, prefill.Hardness);
            field(b.Color, prefill.Color);
            field(b.Height, prefill.Height);
            field(b.Width, prefill.Width);
            field(b.X, prefill.X);
            field(b.Y, prefill.Y);
            if (pos_ == in_.size())
                fieldsLeft_ = false;
        }
    }

  private:
    // Checks the next field of the input against the slot's field.
    template <typename T> void field(T read, T before) {
        std::string text;
        const bool present = fieldsLeft_ && next(text);
        long long value = 0;
        const bool valid = present && parse(text, std::numeric_limits<T>::min(),
                                            std::numeric_limits<T>::max(), value);
        if (present && text.size() > LongField)
            Check(read == before || (valid && read == static_cast<T>(value)));
        else
            Check(read == (valid ? static_cast<T>(value) : before));
    }

    bool next(std::string& text) {
        if (pos_ == in_.size())
            return false;
        const std::size_t end = in_.find_first_of(",\r\n", pos_);
        text = in_.substr(pos_, end == std::string::npos ? std::string::npos : end - pos_);
        pos_ = end == std::string::npos ? in_.size() : end + 1;
        if (end != std::string::npos && in_[end] == '\r' && pos_ < in_.size() && in_[pos_] == '\n')
            ++pos_;
        return true;
    }

    static bool parse(const std::string& text, long long low, long long high, long long& value) {
        const std::size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos)
            return false;
        const std::size_t last = text.find_last_not_of(" \t");
        std::size_t i = first;
        const bool negative = text[i] == '-';
        if (negative)
            ++i;
        if (i > last)
            return false;
        long long magnitude = 0;
        for (; i <= last; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            magnitude = std::min(magnitude * 10 + (text[i] - '0'), high + 2);
        }
        value = negative ? -magnitude : magnitude;
        return value >= low && value <= high;
    }

    const std::string& in_;
    std::size_t pos_ = 0;
    bool fieldsLeft_ = true;
};

// Every event of an observed read, with its place, as one flat list.
class EventLog : public StageReadObserver {
  public:
    std::vector<std::uint64_t> events;
    int records = 0;

    void Field(const FieldEvent& e) override {
        add(0, e.at, static_cast<std::uint64_t>(e.slot) * 8 + static_cast<std::uint64_t>(e.field),
            static_cast<std::uint64_t>(e.outcome));
        Check(e.slot >= 0 && e.slot < SlotCount);
        Check(e.text.size() <= LongField);
        Check(e.outcome != Outcome::TooLong || e.text.empty());
        records = e.slot + 1;
    }
    void EndInsideRecord(int slot, int fieldsRead, StagePosition at) override {
        Check(slot + 1 == records && fieldsRead > 0 && fieldsRead < FieldsPerRecord);
        add(1, at, static_cast<std::uint64_t>(slot), static_cast<std::uint64_t>(fieldsRead));
    }
    void LastRecord(StagePosition at) override { add(2, at, 0, 0); }
    void DataAfterLastRecord(StagePosition at) override { add(3, at, 0, 0); }
    void End(StagePosition at) override { add(4, at, 0, 0); }

  private:
    void add(std::uint64_t kind, StagePosition at, std::uint64_t a, std::uint64_t b) {
        Check(at.line >= 1 && at.column >= 1);
        events.insert(events.end(), {kind, at.line, at.column, a, b});
    }
};

// The writer's text of the table reads back into a zero table as slots
// 0..479 of the table, leaves slot 480 alone, and writing that again gives
// the same text.
void CheckRoundTrip(const BrickTable& table) {
    const std::string text = FormatStage(table);
    CheckWriterFormat(text);
    const BrickTable back = Read(text, BrickTable{});
    Check(std::equal(table.begin(), table.begin() + GridCellCount, back.begin()));
    Check(back[GridCellCount] == Brick{});
    Check(FormatStage(back) == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    const BrickTable zero = Read(input, BrickTable{});
    const BrickTable sentinel = Read(input, Sentinel());
    CheckSameStores(zero, sentinel);
    Expected(input).check(sentinel, SentinelBrick);

    // How the stream hands out its bytes must not change what is read.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}}) {
        PieceBuf buf(input.data(), input.size(), piece);
        BrickTable pieces{};
        ReadStage(buf, pieces);
        Check(pieces == zero);
    }

    // Watching the read changes nothing that is stored; the events and their
    // places do not depend on how the stream hands out its bytes.
    EventLog whole;
    {
        PieceBuf buf(input.data(), input.size(), input.size() + 1);
        BrickTable observed{};
        ReadStage(buf, observed, whole);
        Check(observed == zero);
        Check(!whole.events.empty() && (whole.events[whole.events.size() - 5] == 3 ||
                                        whole.events[whole.events.size() - 5] == 4));
    }
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}}) {
        PieceBuf buf(input.data(), input.size(), piece);
        EventLog pieces;
        BrickTable observed{};
        ReadStage(buf, observed, pieces);
        Check(observed == zero && pieces.events == whole.events);
    }

    CheckRoundTrip(zero);
    return 0;
}
