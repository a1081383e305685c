/*
 * Tests the stage text and the files that hold it. In memory, FormatStage and WriteStage give one
 * CR LF record per slot for slots 0 to 479, in the field order Hardness, Color, Height, Width, X,
 * Y. ReadStage takes fields from a stream in turn and leaves any field it gets no in-range value
 * for as it was, so a table of sevens shows what a read left untouched. On disk, each TempDir test
 * works in a fresh directory: ReadStageFile must tell missing paths from unreadable ones,
 * WriteStageFile and ReplaceFile must replace a file yet leave the old one and no extra entry when
 * they fail, and the FileIdentity helpers must name the file version touched. The last test runs
 * saves on several threads and checks the process umask.
 */
#include "Brick.h"
#include "FileIdentity.h"
#include "StageFile.h"
#include "print.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dovrane;
namespace fs = std::filesystem;

namespace {

// A table whose every field is non-zero, so that "unchanged" is visible.
BrickTable Sentinel() {
    BrickTable t{};
    // Covers every element of the table, slot 480 included, although a written file has records
    // only for slots 0 to 479.
    for (auto& b : t)
        b = Brick{7, 7, 7, 7, 7, 7};
    return t;
}

// Takes the table by value: its starting contents show through wherever ReadStage stored nothing.
BrickTable ReadText(const std::string& text, BrickTable table) {
    std::istringstream in(text);
    ReadStage(in, table);
    return table;
}

// Builds one record in the file's field order from the Brick's fields, ending in CR LF unless
// another end is given.
std::string Record(const Brick& b, const char* end = "\r\n") {
    return std::to_string(b.Hardness) + "," + std::to_string(b.Color) + "," +
           std::to_string(b.Height) + "," + std::to_string(b.Width) + "," + std::to_string(b.X) +
           "," + std::to_string(b.Y) + end;
}

// A stage with bricks everywhere, negative values and an empty slot with stray fields.
BrickTable Varied() {
    BrickTable t{};
    for (int k = 0; k < GridCellCount; ++k) {
        auto& b = t[static_cast<std::size_t>(k)];
        // The Brick constructor takes X, Y, Width, Height, Color, Hardness; the largest colour,
        // 479 * 34567 = 16557593, fits an int.
        b = Brick{static_cast<std::int16_t>((k % 12) * 30),
                  static_cast<std::int16_t>((k / 12) * 10),
                  30,
                  10,
                  k * 34567,
                  static_cast<std::uint8_t>(k % 31)};
    }
    // Slot 3 has hardness 0 and stray fields, with the lowest X, Y and Color; the lowest int is
    // spelled -2147483647 - 1 because 2147483648 has no int literal.
    t[3] = Brick{-30, -32768, 255, 0, -2147483647 - 1, 0};
    // Slot 4 holds the highest value of each field.
    t[4] = Brick{32767, 390, 1, 255, 2147483647, 255};
    return t;
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Reads in binary so every byte, CR and NUL included, comes back as stored.
    return {std::istreambuf_iterator<char>(in), {}};
}

void Spit(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

class TempDir : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "dovrane-test-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer; on
        // success that buffer holds the new directory's name.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // Gives the owner all rights on the directory first, so remove_all can clear it even if a
        // test narrowed them; errors land in ec and are ignored.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        // Sorted, so tests can compare against a fixed list whatever order the directory gives.
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir;
};

} // namespace

TEST(WriteStage, EmptyStageIs480ZeroLines) {
    std::ostringstream out;
    WriteStage(out, BrickTable{});
    std::string expected;
    for (int i = 0; i < 480; ++i)
        expected += "0,0,0,0,0,0\r\n";
    EXPECT_EQ(out.str(), expected);
    // 480 records of 13 bytes each, 11 characters and CR LF, make 6240.
    EXPECT_EQ(out.str().size(), 6240u);
}

TEST(WriteStage, WritesFieldsInFileOrderWithSignsAndSkipsSlot480) {
    BrickTable t{};
    t[14] = Brick{60, 10, 30, 10, 0x00FFFFFF, 2};
    t[20] = Brick{-30, -5, 7, 9, -1, 0};
    // Slot 480 is set but never written: the output still has exactly 480 records.
    t[480] = Brick{1, 1, 1, 1, 1, 1};
    const std::string text = FormatStage(t);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Splits at each CR LF; start reaches text.size() only if the text ends in CR LF.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    ASSERT_EQ(lines.size(), 480u);
    EXPECT_EQ(start, text.size()); // the last record ends in CR LF too
    // Slot 14's Brick{60, 10, 30, 10, 0x00FFFFFF, 2} comes out as Hardness 2, Color 16777215,
    // Height 10, Width 30, X 60, Y 10.
    EXPECT_EQ(lines[14], "2,16777215,10,30,60,10");
    // Negative fields keep their minus signs, and the fields go out in file order, not constructor
    // order.
    EXPECT_EQ(lines[20], "0,-1,9,7,-30,-5");
}

TEST(ReadStage, RoundTripRestoresSlots0To479AndLeaves480Alone) {
    const BrickTable original = Varied();
    BrickTable loaded{};
    // Slot 480 starts as nines; 480 records fill only slots 0 to 479, so the nines must survive.
    loaded[480] = Brick{9, 9, 9, 9, 9, 9};
    loaded = ReadText(FormatStage(original), loaded);
    for (int k = 0; k < GridCellCount; ++k)
        EXPECT_EQ(loaded[static_cast<std::size_t>(k)], original[static_cast<std::size_t>(k)]) << k;
    EXPECT_EQ(loaded[480], (Brick{9, 9, 9, 9, 9, 9}));
    // Formatting the loaded table gives the original text again.
    EXPECT_EQ(FormatStage(loaded), FormatStage(original));
}

TEST(ReadStage, LayoutVariantsReadLikeTheWritersFile) {
    const BrickTable original = Varied();
    const std::string text = FormatStage(original);
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s;
        // Builds a new string from the untouched original, so inserted text is never searched
        // again.
        for (std::size_t i = 0; i < text.size();) {
            if (text.compare(i, from.size(), from) == 0) {
                s += to;
                i += from.size();
            } else {
                s += text[i++];
            }
        }
        return s;
    };
    // Each variant changes only separators; the reader must find the same 2880 fields, 480 records
    // of six, in the same order, even when all of them share one line.
    const std::pair<const char*, std::string> variants[] = {
        {"all fields on one line", replaced("\r\n", ",")},
        {"last line without CR LF", text.substr(0, text.size() - 2)},
        {"LF line ends", replaced("\r\n", "\n")},
        {"CR line ends", replaced("\r\n", "\r")},
        {"spaces and tabs around fields", replaced(",", " ,\t ")},
    };
    for (const auto& [name, variant] : variants) {
        const BrickTable loaded = ReadText(variant, BrickTable{});
        EXPECT_EQ(FormatStage(loaded), text) << name;
    }
}

TEST(ReadStage, ShortAndEmptyFilesFillOnlyWhatTheyHold) {
    const Brick b{30, 20, 30, 10, 255, 5};
    // An empty file stores nothing, so the sentinel table comes back whole.
    EXPECT_EQ(ReadText("", Sentinel()), Sentinel()) << "empty file";

    std::string hundred;
    for (int i = 0; i < 100; ++i)
        hundred += Record(b);
    const BrickTable t = ReadText(hundred, Sentinel());
    // Slots 0 to 99 hold b and every later slot keeps its sevens.
    for (int k = 0; k < SlotCount; ++k)
        EXPECT_EQ(t[static_cast<std::size_t>(k)], k < 100 ? b : Sentinel()[0]) << k;

    // A record cut short keeps its missing fields and ends the read.
    const BrickTable cut = ReadText("5,255,10", Sentinel());
    // The three fields land as Hardness 5, Color 255 and Height 10; Width, X and Y keep 7.
    EXPECT_EQ(cut[0], (Brick{7, 7, 7, 10, 255, 5}));
    EXPECT_EQ(cut[1], Sentinel()[1]);
}

TEST(ReadStage, SeventhFieldShiftsEveryLaterRecord) {
    const BrickTable t = ReadText("1,2,3,4,5,6,9\r\n1,2,3,4,5,6\r\n", BrickTable{});
    EXPECT_EQ(t[0], (Brick{5, 6, 4, 3, 2, 1}));
    // Slot 1 takes 9,1,2,3,4,5 and slot 2 gets the 6.
    EXPECT_EQ(t[1], (Brick{4, 5, 3, 2, 1, 9}));
    // The lone 6 left over is read as slot 2's Hardness.
    EXPECT_EQ(t[2].Hardness, 6);
}

TEST(ReadStage, Record481GoesToSlot480AndNothingAfterIt) {
    std::string text;
    for (int i = 0; i < 480; ++i)
        text += "1,1,1,1,1,1\r\n";
    // The 481st record goes to slot 480; the 482nd is left unread.
    text += "3,4,5,6,7,8\r\n9,9,9,9,9,9\r\n";
    const BrickTable t = ReadText(text, BrickTable{});
    EXPECT_EQ(t[479], (Brick{1, 1, 1, 1, 1, 1}));
    // Fields 3,4,5,6,7,8 become Hardness 3, Color 4, Height 5, Width 6, X 7, Y 8, which in
    // constructor order is {7, 8, 6, 5, 4, 3}.
    EXPECT_EQ(t[480], (Brick{7, 8, 6, 5, 4, 3}));
}

TEST(ReadStage, FieldsThatAreNotValuesInRangeKeepTheSlotsField) {
    struct Case {
        std::string line;
        Brick expected; // starting from Sentinel()'s {7,7,7,7,7,7}
    };
    // The cases bear out these ranges: Hardness, Height and Width from 0 to 255, Color an int, X
    // and Y 16-bit signed; a field outside its range keeps 7.
    const Case cases[] = {
        {"2,16777215,10,30,60,10", {60, 10, 30, 10, 16777215, 2}},
        {"-1,-1,-1,-1,-30,-10", {-30, -10, 7, 7, -1, 7}},            // negative H, Height, Width
        {"256,2147483648,256,256,32768,-32769", {7, 7, 7, 7, 7, 7}}, // one past every range
        {"255,-2147483648,255,255,32767,-32768", {32767, -32768, 255, 255, -2147483647 - 1, 255}},
        {"abc,+5,5.0,1e3,1 2,", {7, 7, 7, 7, 7, 7}},
        {" 3 ,\t4\t, 007 ,-0,  ,x", {7, 7, 0, 7, 4, 3}},
        {std::string(10000, '9').append(",1,2,3,4,5"), {4, 5, 3, 2, 1, 7}},
    };
    // In the blank-padded line, ' 3 ' gives Hardness 3, the tab-padded 4 gives Color 4, ' 007 '
    // gives Height 7, '-0' gives Width 0, and the blank and the word leave X and Y at 7. The 10000
    // nines keep Hardness 7 without shifting the five fields after them.
    for (const auto& c : cases) {
        const BrickTable t = ReadText(c.line, Sentinel());
        EXPECT_EQ(t[0], c.expected) << c.line;
    }
    // Twelve bytes with a NUL after the 1: that field is rejected, so Hardness keeps 7, and 2 to 6
    // fill Color through Y.
    const BrickTable withNul = ReadText(std::string("1\0,2,3,4,5,6", 12), Sentinel());
    EXPECT_EQ(withNul[0], (Brick{5, 6, 4, 3, 2, 7}));
}

TEST(ReadStage, AWordInTheHardnessAfterAClearLeavesAnEmptySlot) {
    // Read into a zeroed table, so a rejected Hardness leaves 0.
    std::string text = FormatStage(Varied());
    const std::size_t line14 = [&] {
        std::size_t pos = 0;
        for (int i = 0; i < 14; ++i)
            pos = text.find("\r\n", pos) + 2;
        return pos;
    }();
    // Replaces only the first field, up to its comma, with a word.
    text.replace(line14, text.find(',', line14) - line14, "brick");
    const BrickTable t = ReadText(text, BrickTable{});
    Brick expected = Varied()[14];
    expected.Hardness = 0;
    EXPECT_EQ(t[14], expected);
    // A rejected field still takes its place, so slot 15 and every later slot read as written.
    EXPECT_EQ(t[15], Varied()[15]);
}

namespace {
// An endless input of "1," that counts what the reader took.
class EndlessOnes : public std::streambuf {
  public:
    std::size_t taken = 0;

  protected:
    // Never returns end of file: each refill hands out 4096 bytes of '1,' pairs and adds them to
    // taken.
    int_type underflow() override {
        for (std::size_t i = 0; i < sizeof chunk_; i += 2) {
            chunk_[i] = '1';
            chunk_[i + 1] = ',';
        }
        taken += sizeof chunk_;
        setg(chunk_, chunk_, chunk_ + sizeof chunk_);
        return '1';
    }

  private:
    char chunk_[4096];
};

// Shares taken with its base but fills a buffer of its own, since the base's buffer is private.
class EndlessDigits : public EndlessOnes {
  protected:
    int_type underflow() override {
        // Once limit bytes, 8 MiB, have been handed out, the input ends.
        if (taken >= limit)
            return traits_type::eof();
        taken += sizeof chunk_;
        std::fill(std::begin(chunk_), std::end(chunk_), '5');
        setg(chunk_, chunk_, chunk_ + sizeof chunk_);
        return '5';
    }

  public:
    std::size_t limit = 8u << 20;

  private:
    char chunk_[4096];
};
} // namespace

TEST(ReadStage, StopsAfterThe481stRecordOnEndlessInput) {
    EndlessOnes in;
    BrickTable t{};
    // ReadStage must stop once the last slot is filled instead of reading forever.
    ReadStage(in, t);
    for (const auto& b : t)
        EXPECT_EQ(b, (Brick{1, 1, 1, 1, 1, 1}));
    // 481 records of six two-byte fields are 5772 bytes, under two refills; the bound leaves room
    // for read-ahead.
    EXPECT_LE(in.taken, 128u * 1024u); // one read-ahead buffer at most
}

TEST(ReadStage, AGiantFieldIsOneFieldNotStored) {
    EndlessDigits in; // 8 MiB of '5' and no separator
    BrickTable t = Sentinel();
    ReadStage(in, t);
    // The one over-long field is not stored, and the input ends inside slot 0's record, so nothing
    // changes.
    EXPECT_EQ(t, Sentinel());
    // The reader went through the whole 8 MiB: a long run of digits is skipped as one field, not
    // cut into several.
    EXPECT_GE(in.taken, in.limit);
}

TEST_F(TempDir, ReadStageFileTellsMissingFromUnreadable) {
    using Status = StageReadResult::Status;
    BrickTable t = Sentinel();
    // Both a missing file and a missing parent directory count as Missing.
    EXPECT_EQ(ReadStageFile((dir / "none.DAT").string(), t).status, Status::Missing);
    EXPECT_EQ(ReadStageFile((dir / "none" / "x.DAT").string(), t).status, Status::Missing);

    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // Character devices are Unreadable, with a reason, and are not read as stages.
    const char* unreadable[] = {"/dev/zero", "/dev/null"};
    for (const char* p : unreadable) {
        const auto r = ReadStageFile(p, t);
        EXPECT_EQ(r.status, Status::Unreadable) << p;
        EXPECT_FALSE(r.reason.empty()) << p;
    }
    for (const fs::path& p : {dir, dir / "fifo"}) {
        const auto r = ReadStageFile(p.string(), t); // a FIFO without writer must not block
        EXPECT_EQ(r.status, Status::Unreadable) << p;
        EXPECT_FALSE(r.reason.empty()) << p;
    }
    // None of the failed reads touched the table.
    EXPECT_EQ(t, Sentinel());

    Spit(dir / "stage.DAT", FormatStage(Varied()));
    BrickTable loaded{};
    EXPECT_EQ(ReadStageFile((dir / "stage.DAT").string(), loaded).status, Status::Read);
    EXPECT_EQ(FormatStage(loaded), FormatStage(Varied()));
}

TEST_F(TempDir, WriteStageFileReplacesAndKeepsModeAndLinks) {
    const fs::path target = dir / "stage.DAT";
    Spit(target, "old");
    ::chmod(target.c_str(), 0640);
    std::string reason;
    // The old file had mode 0640; the replaced file must keep it.
    ASSERT_TRUE(WriteStageFile(target.string(), Varied(), &reason)) << reason;
    EXPECT_EQ(Slurp(target), FormatStage(Varied()));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    fs::create_symlink("stage.DAT", dir / "link.DAT");
    // Writing through a symlink replaces its target's contents and leaves the link a link.
    ASSERT_TRUE(WriteStageFile((dir / "link.DAT").string(), BrickTable{}, &reason)) << reason;
    EXPECT_TRUE(fs::is_symlink(dir / "link.DAT"));
    EXPECT_EQ(Slurp(target), FormatStage(BrickTable{}));
    // No temporary file remains beside the two names.
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.DAT", "stage.DAT"}));
}

// A read and a replace tell which version of the file they touched: the
// same one that stat() finds afterwards; a replace is a new inode. Links of
// both kinds reach one file; the text form reads back, and junk does not.
TEST_F(TempDir, ReadsAndReplacesTellTheFilesIdentity) {
    const fs::path target = dir / "stage.DAT";
    FileIdentity written;
    // The reason pointer may be null; the last argument receives the identity of the file written.
    ASSERT_TRUE(WriteStageFile(target.string(), Varied(), nullptr, &written));
    EXPECT_TRUE(written.exists);
    EXPECT_EQ(written, IdentityOf(target.string()));
    EXPECT_EQ(written.size, static_cast<std::int64_t>(FormatStage(Varied()).size()));
    BrickTable table{};
    EXPECT_EQ(ReadStageFile(target.string(), table).identity, written);

    FileIdentity again;
    ASSERT_TRUE(WriteStageFile(target.string(), Varied(), nullptr, &again));
    // A rewrite leaves a new inode, so identities tell one save from the next.
    EXPECT_NE(again.inode, written.inode);
    EXPECT_FALSE(SameFile(again, written));

    fs::create_symlink("stage.DAT", dir / "soft.DAT");
    fs::create_hard_link(target, dir / "hard.DAT");
    EXPECT_TRUE(SameFile(IdentityOf((dir / "soft.DAT").string()), again));
    EXPECT_TRUE(SameFile(IdentityOf((dir / "hard.DAT").string()), again));
    EXPECT_FALSE(IdentityOf((dir / "missing.DAT").string()).exists);
    // Two identities of no file never count as the same file.
    EXPECT_FALSE(SameFile(FileIdentity{}, FileIdentity{}));

    FileIdentity parsed;
    ASSERT_TRUE(ParseIdentity(FormatIdentity(again), parsed));
    EXPECT_EQ(parsed, again);
    // 'none' parses to the empty identity.
    ASSERT_TRUE(ParseIdentity("none", parsed));
    EXPECT_EQ(parsed, FileIdentity{});
    // The rejected strings have too few or too many colon-separated parts, a letter, a minus sign,
    // an empty part or a leading blank.
    for (const char* junk : {"", "1:2:3", "1:2:3:4:5", "a:2:3:4", "1:2:-3:4", "1::3:4", " 1:2:3:4"})
        EXPECT_FALSE(ParseIdentity(junk, parsed)) << junk;
}

TEST_F(TempDir, FailedWritesLeaveTheOldFileAndNoTemporary) {
    const fs::path readOnly = dir / "ro.DAT";
    Spit(readOnly, "precious");
    ::chmod(readOnly.c_str(), 0444);
    fs::create_directory(dir / "folder.DAT");

    // A read-only file, a directory and a path whose parent is missing: each write must fail and
    // give a reason.
    const fs::path targets[] = {readOnly, dir / "folder.DAT", dir / "missing" / "x.DAT"};
    for (const auto& target : targets) {
        std::string reason;
        EXPECT_FALSE(WriteStageFile(target.string(), Varied(), &reason)) << target;
        EXPECT_FALSE(reason.empty()) << target;
    }
    EXPECT_EQ(Slurp(readOnly), "precious");
    // None of the three failures left a temporary behind.
    EXPECT_EQ(Names(), (std::vector<std::string>{"folder.DAT", "ro.DAT"}));
}

TEST_F(TempDir, DiskFullPartWayLeavesTheOldFile) {
    const fs::path target = dir / "stage.DAT";
    const std::string old = FormatStage(Varied());
    Spit(target, old);
    // The size limit and the ignored signal are set only in a child process, so they do not reach
    // the test runner.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file size limit stands in for a full disk: writes past 4 KiB fail.
        std::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process; the empty stage's 6240 bytes cross the 4096-byte limit part way.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string reason;
        // _exit skips the test framework's exit handlers in the child; status 0 means the write
        // failed and gave a reason.
        const bool ok = WriteStageFile(target.string(), BrickTable{}, &reason);
        ::_exit(!ok && !reason.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write should fail";
    // The parent finds the old text unchanged and no temporary left.
    EXPECT_EQ(Slurp(target), old);
    EXPECT_EQ(Names(), std::vector<std::string>{"stage.DAT"});
}

// Any bytes, NULs among them, go through the same safe replace; what is not
// a regular file is left alone.
TEST_F(TempDir, ReplaceFileWritesAnyBytesOverRegularFilesOnly) {
    // Sixteen bytes with NULs, so the length is given explicitly.
    const std::string bytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    const fs::path picture = dir / "picture.png";
    Spit(picture, "old");
    std::string reason;
    ASSERT_TRUE(ReplaceFile(picture.string(), bytes, &reason)) << reason;
    EXPECT_EQ(Slurp(picture), bytes);

    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(ReplaceFile((dir / "fifo").string(), bytes, &reason));
    // A FIFO is refused with the EINVAL message and stays a FIFO.
    EXPECT_EQ(reason, std::strerror(EINVAL));
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"fifo", "picture.png"}));
}

// New files get mode 0666 less the umask, and a save leaves the umask as it
// was: several saves at once and another thread creating files never see it
// changed, not even for an instant.
TEST_F(TempDir, ConcurrentSavesLeaveTheUmaskAlone) {
    struct UmaskGuard {
        mode_t old = ::umask(027); // not the usual 022: the umask is read now, not at start
        ~UmaskGuard() { ::umask(old); }
    } guard;
    // Four writers of 150 saves each make 600 files, while a creator thread keeps opening files of
    // its own.
    constexpr int Writers = 4;
    constexpr int SavesEach = 150;

    // The file of writer w's save i. Built by appending: GCC 12 at -O3 takes
    // "w" + std::to_string(w), which inserts in front of a temporary, for a
    // copy that may overlap (a false -Wrestrict warning).
    const auto savedFile = [this](int w, int i) {
        std::string name = "w";
        name += std::to_string(w);
        name += '-';
        name += std::to_string(i);
        return dir / name;
    };

    // The creator runs until the last writer has finished.
    std::atomic<int> writersLeft{Writers};
    std::vector<fs::path> created;
    std::thread creator([&] {
        for (int i = 0; writersLeft.load() > 0; ++i) {
            const fs::path p = dir / ("other" + std::to_string(i));
            // O_EXCL with a fresh name each time; mode 0666 less the umask 027 must come to 0640.
            const int fd = ::open(p.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            if (fd >= 0) {
                ::close(fd);
                // created is touched only by this thread until it is joined.
                created.push_back(p);
            }
        }
    });
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (int w = 0; w < Writers; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < SavesEach; ++i) {
                if (!WriteStageFile(savedFile(w, i).string(), BrickTable{}))
                    ++failures;
            }
            --writersLeft;
        });
    for (auto& t : writers)
        t.join();
    creator.join();
    EXPECT_EQ(failures.load(), 0);

    auto modeOf = [](const fs::path& p) {
        struct stat st {};
        // A file that cannot be stat'ed gives 07777, which counts as wrong.
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
    };
    int wrong = 0;
    for (int w = 0; w < Writers; ++w)
        for (int i = 0; i < SavesEach; ++i)
            wrong += modeOf(savedFile(w, i)) != 0640;
    for (const fs::path& p : created)
        wrong += modeOf(p) != 0640;
    EXPECT_EQ(wrong, 0) << "of " << Writers * SavesEach << " saves and " << created.size()
                        << " other files";
    // umask returns the mask it replaces, which must still be 027 after all the saves.
    const mode_t now = ::umask(027);
    EXPECT_EQ(now, 027u);
}
