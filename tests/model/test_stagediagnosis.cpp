/*
 * Checks that the stage check gives a text the same ReadVerdict however the text arrives. It reads
 * the text from a string's buffer through CheckStage, from a file through CheckStageFile into a
 * StageCheck kept from the previous case, and from a pipe through CheckStageDescriptor while a
 * second thread writes into it. The texts are built from a 480-record stage of zero records with
 * chosen lines replaced, from FormatStage's own output and separator rewrites of it, and from
 * binary and foreign text. A second test checks that bricks drawn only past the right wall get a
 * design warning on their X field while the verdict stays clean.
 */
#include "StageDiagnosis.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

using namespace dovrane;
using Kind = ReadVerdict::Kind;

namespace {

// 480 records of zeros, one a line, with some lines (1-based) replaced.
std::string Stage(const std::vector<std::pair<int, std::string>>& lines = {}) {
    // Starts from GridCellCount zero records, so a replaced line must lie in 1..GridCellCount or
    // the index runs past the vector.
    std::vector<std::string> text(GridCellCount, "0,0,0,0,0,0");
    for (const auto& [line, record] : lines)
        text[static_cast<std::size_t>(line - 1)] = record;
    std::string out;
    // Every record, the last one too, ends in CR LF, as in the writer's form.
    for (const std::string& record : text)
        out += record + "\r\n";
    return out;
}

// The writer's text of a stage with a few bricks where the mouse puts them.
std::string Written() {
    BrickTable t{};
    // Slots 0, 14 and 479: each brick sits at its slot's column times 30 and row times 10, is 30
    // wide and 10 high, and has hardness 3.
    for (const int k : {0, 14, 479})
        t[static_cast<std::size_t>(k)] = Brick{static_cast<std::int16_t>(k % GridColumns * 30),
                                               static_cast<std::int16_t>(k / GridColumns * 10),
                                               30,
                                               10,
                                               0x123456,
                                               3};
    return FormatStage(t);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // Resumes the search after the inserted text, so a replacement that contains the searched
    // text, such as CR LF into comma CR LF, is not found again and the loop ends.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// A PNG's signature and header, then bytes as compressed data looks: every
// value, commas and line ends among them.
std::string PngBytes() {
    // The length is given because the header holds NUL bytes, at which a C-string constructor
    // would stop.
    std::string bytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x01\x68\0\0\x01\x91\x08\x06\0\0\0", 29);
    // A fixed seed makes the bytes, and so the verdict, the same on every run.
    std::mt19937 random(7);
    for (int i = 0; i < 8192; ++i)
        bytes += static_cast<char>(random() & 0xFF);
    return bytes;
}

// One row of the table: a name printed on failure, the input text and the verdict it must get.
struct Case {
    const char* name;
    std::string text;
    ReadVerdict expected;
};

} // namespace

TEST(ReadVerdict, TellsCleanLossyAndNotAStage) {
    // The clean verdict is the value-initialized one; the wall test also compares a warning-only
    // stage against ReadVerdict{}.
    const ReadVerdict clean{};
    // A lossy verdict names the first line, counted from 1, where the read lost data.
    auto lossy = [](std::uint64_t line) { return ReadVerdict{Kind::Lossy, line}; };
    const ReadVerdict notAStage{Kind::NotAStage, 0};
    const std::vector<Case> cases = {
        {"the writer's form", Written(), clean},
        {"LF line ends", Replaced(Written(), "\r\n", "\n"), clean},
        {"a short file", "1,0,10,30,0,0\r\n0,0,0,0,0,0\r\n", clean},
        {"blank lines after the last record", Written() + "\r\n  \r\n\r\n", clean},
        {"an empty file reads as an empty stage", "", clean},
        {"a record with no line end", "0,0,0,0,0,0", clean},
        {"a word in a field", Stage({{15, "1,red,10,30,60,10"}}), lossy(15)},
        {"a line of five fields", Stage({{11, "0,0,0,0,0"}}), lossy(11)},
        {"a line of seven fields", Stage({{21, "0,0,0,0,0,0,7"}}), lossy(21)},
        {"the first line of five fields", Stage({{1, "3,0,10,30,0"}}), lossy(1)},
        {"a blank line between records", Stage({{40, ""}}), lossy(40)},
        {"every record on one line", "0,0,0,0,0,0,0,0,0,0,0,0", lossy(1)},
        {"a comma after every record", Replaced(Written(), "\r\n", ",\r\n"), lossy(1)},
        {"the file ends inside a record", "0,0,0,0,0,0\r\n1,2", lossy(2)},
        {"a 481st record and text after it", Stage() + "1,255,10,30,0,0\r\nmore", lossy(481)},
        {"a 481st record of zeros changes no slot", Stage() + "0,-0,000,0,0,0\r\n", clean},
        {"a 481st record of zeros and text after it", Stage() + "0,0,0,0,0,0\r\n\r\n7", lossy(483)},
        {"PNG bytes", PngBytes(), notAStage},
        {"a shopping list", "milk\r\neggs, 10\r\nbread, butter, jam\r\n", notAStage},
        {"a CSV of three columns", "x,y,colour\n30,10,255\n60,10,65280\n", notAStage},
        {"six words to a line", "a,b,c,d,e,f\nred,green,blue,cyan,magenta,yellow\n", notAStage},
        {"only blank lines", "\r\n  \r\n", notAStage},
    };

    const std::string path = testing::TempDir() + "dovrane-verdict.DAT";
    // Declared outside the loop, so each file check starts from whatever the previous case left
    // and must still match a fresh check's verdict.
    StageCheck reused;
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        // The fresh check reads the string's buffer directly; its verdict is what the file and
        // pipe reads must equal.
        const ReadVerdict verdict = CheckStage(*in.rdbuf()).Verdict();
        EXPECT_EQ(verdict.kind, c.expected.kind) << c.name;
        EXPECT_EQ(verdict.firstLine, c.expected.firstLine) << c.name;

        // The same from the file, into a check that held the case before.
        std::ofstream(path, std::ios::binary) << c.text;
        // A failed file read stops the test, since the comparison after it would mean nothing.
        ASSERT_EQ(CheckStageFile(path, reused).status, StageReadResult::Status::Read) << c.name;
        EXPECT_EQ(reused.Verdict(), verdict) << c.name;

        // And from a pipe, as standard input gives it.
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        // The text is written from another thread so that writing and reading go on together; one
        // thread writing more than the pipe holds before reading would wait forever.
        std::thread writer([&] {
            for (std::size_t at = 0; at < c.text.size();) {
                // write may take fewer bytes than asked, so the loop carries on from at until all
                // are sent.
                const ssize_t n = ::write(ends[1], c.text.data() + at, c.text.size() - at);
                // On error it gives up; closing the write end then ends the reader's input.
                if (n <= 0)
                    break;
                at += static_cast<std::size_t>(n);
            }
            ::close(ends[1]);
        });
        StageCheck piped;
        EXPECT_EQ(CheckStageDescriptor(ends[0], piped).status, StageReadResult::Status::Read);
        // Joined only after the read has returned, that is after the writer closed its end.
        writer.join();
        ::close(ends[0]);
        EXPECT_EQ(piped.Verdict(), verdict) << c.name;
        // The pipe's table must match the file's too, not only the verdict.
        EXPECT_EQ(piped.table, reused.table) << c.name;
    }
    std::filesystem::remove(path);
}

// A brick the canvas draws only in column 360 gets a design warning at its X;
// one that reaches column 359 does not.
TEST(StageCheck, WarnsOfBricksBehindTheRightWall) {
    // Record line n fills slot n - 1, the relation the loop checks on each diagnostic's line.
    const std::string text = Stage({{3, "1,255,10,30,359,0"},   // slot 2: pixels 360..388
                                    {5, "2,255,10,30,358,40"},  // slot 4: reaches 359
                                    {9, "1,255,2,2,359,399"}}); // slot 8: pixel (360, 400)
    std::istringstream in(text);
    const StageCheck check = CheckStage(*in.rdbuf());
    std::vector<std::string> behind;
    // Only the right-wall warnings are collected; other diagnostics of these bricks are not
    // checked here.
    for (const Diagnostic& d : check.diagnostics) {
        if (d.message.find("behind the right wall") == std::string::npos)
            continue;
        EXPECT_EQ(d.severity, Diagnostic::Severity::Warning);
        EXPECT_EQ(d.kind, Diagnostic::Kind::Design);
        EXPECT_EQ(d.field, static_cast<int>(StageField::X));
        EXPECT_EQ(d.at.line, static_cast<std::uint64_t>(d.slot + 1));
        behind.push_back(d.message);
    }
    const std::vector<std::string> expected = {
        "brick of slot 2 is drawn only in column 360, behind the right wall: no ball can reach it",
        "brick of slot 8 is drawn only in column 360, behind the right wall: no ball can reach it",
    };
    // Exactly slots 2 and 8, in that order: slot 4, which reaches column 359, gets none.
    EXPECT_EQ(behind, expected);
    // Warnings leave the verdict clean.
    EXPECT_EQ(check.Verdict(), ReadVerdict{}) << "a warning, not an error";
}
