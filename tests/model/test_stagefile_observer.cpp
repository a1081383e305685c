// The reader's observer: what it is told, where, and that watching changes
// nothing that is read.
#include "Brick.h"
#include "StageFile.h"
#include "print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

using namespace dovrane;

namespace {

// Positions print as line:column, both counted from 1.
std::string Text(const StagePosition& p) {
    return std::to_string(p.line) + ":" + std::to_string(p.column);
}

const char* OutcomeName(StageReadObserver::Outcome o) {
    using O = StageReadObserver::Outcome;
    switch (o) {
    case O::Stored:
        return "stored";
    case O::Blank:
        return "blank";
    case O::NotANumber:
        return "nan";
    case O::OutOfRange:
        return "range";
    case O::TooLong:
        return "long";
    }
    return "?";
}

// Writes every event as one line of text.
class Recorder : public StageReadObserver {
  public:
    std::vector<std::string> log;

    // One line per field: position, slot and field name, the field's text in quotes, and its
    // outcome.
    void Field(const FieldEvent& e) override {
        log.push_back(Text(e.at) + " " + std::to_string(e.slot) + "." + StageFieldName(e.field) +
                      " '" + std::string(e.text) + "' " + OutcomeName(e.outcome));
    }
    void EndInsideRecord(int slot, int fieldsRead, StagePosition at) override {
        log.push_back(Text(at) + " inside " + std::to_string(slot) + " after " +
                      std::to_string(fieldsRead));
    }
    void LastRecord(StagePosition at) override { log.push_back(Text(at) + " last"); }
    void DataAfterLastRecord(StagePosition at) override { log.push_back(Text(at) + " after"); }
    void End(StagePosition at) override { log.push_back(Text(at) + " end"); }
};

// Hands out its bytes one at a time, so that every line end and field falls
// across a refill of the reader's buffer.
class OneByteBuf : public std::streambuf {
  public:
    explicit OneByteBuf(const std::string& s) : s_(s) {}

  protected:
    // Only xsgetn is overridden: each bulk read gets one byte, and single-character reads meet the
    // default end of file.
    std::streamsize xsgetn(char* out, std::streamsize n) override {
        if (n <= 0 || pos_ == s_.size())
            return 0;
        *out = s_[pos_++];
        return 1;
    }

  private:
    // Holds a reference, so the string must outlive the buffer, as it does in each test.
    const std::string& s_;
    std::size_t pos_ = 0;
};

std::vector<std::string> Observe(const std::string& text, BrickTable* table = nullptr) {
    std::istringstream in(text);
    Recorder r;
    BrickTable t{};
    // Uses the observer overload of ReadStage on the string's buffer; the table is copied out only
    // if asked for.
    ReadStage(*in.rdbuf(), t, r);
    if (table)
        *table = t;
    return r.log;
}

std::string Records(int count, const std::string& record = "1,2,10,30,0,0\r\n") {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += record;
    return s;
}

using Log = std::vector<std::string>;

} // namespace

TEST(ObservedRead, FieldsWithPositionsTextAndOutcome) {
    // Columns point at a field's first non-blank byte and the text is trimmed: in '5, abc ,' the
    // word starts at column 4. A blank field is placed just after its comma, at 1:13. A leading
    // plus is not a number, and -2147483649, one below the int range, is out of range for Color.
    EXPECT_EQ(Observe("5, abc ,300,  ,-1,+2\r\n7,-2147483649,,255,-32768, 1 2\n"),
              (Log{"1:1 0.Hardness '5' stored", "1:4 0.Color 'abc' nan", "1:9 0.Height '300' range",
                   "1:13 0.Width '' blank", "1:16 0.X '-1' stored", "1:19 0.Y '+2' nan",
                   "2:1 1.Hardness '7' stored", "2:3 1.Color '-2147483649' range",
                   "2:15 1.Height '' blank", "2:16 1.Width '255' stored",
                   "2:20 1.X '-32768' stored", "2:28 1.Y '1 2' nan", "3:1 end"}));
    // Forty digits are too long: the event has empty text and the field's column, 3.
    EXPECT_EQ(Observe("1," + std::string(40, '9') + ",3")[1], "1:3 0.Color '' long");
}

TEST(ObservedRead, LinesEndAtCrLfLoneCrAndLoneLf) {
    // CR alone, LF alone and CR LF each end one line, and records ignore lines, so slot 0's fields
    // span two lines. The final 2 has no end after it, so the read ends inside slot 1 after two
    // fields.
    EXPECT_EQ(Observe("1,2,3\r4,5,6\n1\r\n2"),
              (Log{"1:1 0.Hardness '1' stored", "1:3 0.Color '2' stored", "1:5 0.Height '3' stored",
                   "2:1 0.Width '4' stored", "2:3 0.X '5' stored", "2:5 0.Y '6' stored",
                   "3:1 1.Hardness '1' stored", "4:1 1.Color '2' stored", "4:2 inside 1 after 2",
                   "4:2 end"}));
    // An empty input ends at 1:1.
    EXPECT_EQ(Observe(""), Log{"1:1 end"});
}

TEST(ObservedRead, The481stRecordAndWhatFollowsIt) {
    auto tail = [](const Log& log, std::size_t n) {
        return Log(log.end() - static_cast<std::ptrdiff_t>(std::min(n, log.size())), log.end());
    };
    // The 481st record is reported at its start; its blank Hardness and its Color 5 come as
    // ordinary fields before the read ends inside it.
    EXPECT_EQ(tail(Observe(Records(480) + ",5"), 5),
              (Log{"481:1 last", "481:1 480.Hardness '' blank", "481:2 480.Color '5' stored",
                   "481:3 inside 480 after 2", "481:3 end"}));
    // Blanks, commas and line ends after it are no data; anything else is.
    EXPECT_EQ(tail(Observe(Records(481) + " \r\n"), 2),
              (Log{"481:13 480.Y '0' stored", "483:1 end"}));
    EXPECT_EQ(tail(Observe(Records(481) + "\r\n ,\t\r\n  x"), 1), Log{"484:3 after"});
    // Line counting goes on across refills of the reader's buffer.
    std::string many;
    for (int i = 0; i < 40000; ++i)
        many += "\r\n";
    EXPECT_EQ(tail(Observe(Records(481) + many + ",7"), 1), Log{"40482:2 after"});
}

TEST(ObservedRead, StoresWhatThePlainReadStoresAndPiecesChangeNothing) {
    const std::string inputs[] = {
        "5, abc ,300,  ,-1,+2\r\n7,-2147483649,,255,-32768, 1 2\n",
        "1,2,3\r4,5,6\n1\r\n2",
        Records(100, "3,255,10,30,60,\r\n10\r\n"),
        Records(481) + "\r\n\r\n9,9",
        Records(480, "0,0,0,0,0,0\r") + "\r\n" + std::string(70000, ' ') + "x",
    };
    // For each input the observed read stores what the plain read stores, and one-byte refills
    // give the same log and table.
    for (const std::string& text : inputs) {
        BrickTable plain{}, observed{};
        std::istringstream in(text);
        ReadStage(in, plain);
        const Log whole = Observe(text, &observed);
        EXPECT_EQ(observed, plain);

        OneByteBuf bytes(text);
        Recorder r;
        BrickTable t{};
        ReadStage(bytes, t, r);
        EXPECT_EQ(r.log, whole);
        EXPECT_EQ(t, plain);
    }
}

TEST(ObservedRead, AFieldEndsAtItsSeparatorWhateverItsLength) {
    for (const char separator : {',', '\r', '\n'}) {
        for (std::size_t length = 0; length < 80; ++length) {
            // Runs of x of each length from 0 to 79, one separator, then 5; the log is the first
            // field, the Color 5, the end inside slot 0 and the end.
            const Log log = Observe(std::string(length, 'x') + separator + "5");
            ASSERT_EQ(log.size(), 4u);
            const std::string where =
                separator == ',' ? "1:" + std::to_string(length + 2) : std::string("2:1");
            EXPECT_EQ(log[1], where + " 0.Color '5' stored") << length << " " << int(separator);
        }
    }
}
