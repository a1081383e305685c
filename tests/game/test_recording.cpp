// Recorded games: the games of every player and of a person at the play
// window's frames play again step for step to the same end; the recording is
// refused, at its line, for whatever is not the format (cut short, another
// version, not a number, another stage, ...), and a recording that was
// changed does not play again.
#include "PlaySession.h"
#include "Recording.h"
#include "Simulate.h"
#include "Stages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

using namespace dovrane;
using dovrane::test::BrickAt;

namespace {

BrickTable Wall() {
    BrickTable t{};
    for (int k = 0; k < 24; ++k)
        t[static_cast<std::size_t>(36 + k)] = PlacedBrick(36 + k, Brush{0x000000FF, 2});
    t[SlotCount - 1] = BrickAt(301, 201, 330, 210, 1); // the hidden slot
    return t;
}

// The recording of one run of the player, as simulate --record makes it.
std::string RecordedRun(const PlayerRecord& player, int index, RunResult* result = nullptr) {
    SimulationOptions o;
    o.player = player;
    o.seed = 11;
    o.timeLimitSeconds = 60;
    std::string text;
    o.recorded = [&text](int, std::string recording) { text = std::move(recording); };
    const RunResult r = PlayRun(Wall(), o, index);
    if (result)
        *result = r;
    return text;
}

// A person at 60 frames a second: the mouse follows the ball with a lag,
// Space launches, one frame in a while comes late.
std::string PersonsGame(std::uint64_t seed) {
    GameOptions o;
    o.seed = seed;
    o.paddleSpeed = std::numeric_limits<double>::infinity();
    PlaySession session(Wall(), o, true);
    SplitMix64 random(seed);
    double hand = 180;
    for (int frame = 0; frame < 60 * 60 && !session.game().over(); ++frame) {
        if (session.game().ball().waiting && frame % 50 == 10)
            session.Launch();
        const double ball = session.game().ball().x + 3;
        hand += (ball - hand) * 0.3 + random.uniform(-4, 4);
        session.PointTo(hand);
        const int keys = frame % 300 < 20 ? 1 : 0;
        session.Frame(frame % 97 == 0 ? 0.05 : 1.0 / 60, 1, keys);
    }
    return session.TakeRecording().value_or("");
}

Recording Parsed(const std::string& text) {
    Recording r;
    const std::optional<RecordingError> error = ParseRecording(text, r);
    EXPECT_FALSE(error) << RecordingMessage("game", *error);
    return r;
}

// The text with the first line that starts with `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find('\n' + from) + 1;
    const std::size_t end = text.find('\n', at);
    return text.replace(at, end - at, to);
}

// The end line of the recording with one hit more.
std::string OneHitMore(const std::string& text) {
    std::vector<std::string> words;
    std::string line = text.substr(text.rfind("\nend ") + 1);
    line.pop_back();
    for (std::size_t at = 0; at != std::string::npos;) {
        const std::size_t space = line.find(' ', at);
        words.push_back(line.substr(at, space - at));
        at = space == std::string::npos ? space : space + 1;
    }
    words[4] = std::to_string(std::stoll(words[4]) + 1);
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

} // namespace

TEST(Recording, EveryPlayersGamePlaysAgainStepForStepToTheSameEnd) {
    for (const PlayerRecord& player : BuiltInPlayers()) {
        SCOPED_TRACE(player.key);
        RunResult run;
        const std::string text = RecordedRun(player, 2, &run);
        const Recording r = Parsed(text);
        EXPECT_EQ(r.player, player.key);
        EXPECT_EQ(r.table, Wall());
        EXPECT_EQ(r.playedSteps, run.steps);
        EXPECT_EQ(r.hits, run.hits);
        EXPECT_EQ(r.lost, run.livesLost);
        EXPECT_EQ(r.end, run.cleared    ? RecordingEnd::Cleared
                         : run.gameOver ? RecordingEnd::GameOver
                                        : RecordingEnd::Stopped);
        const std::optional<RecordingError> replay = ReplayRecording(r);
        EXPECT_FALSE(replay) << RecordingMessage("game", *replay);
    }
}

TEST(Recording, APersonsGameAtThePlayWindowsFramesPlaysAgain) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        const std::string text = PersonsGame(seed);
        ASSERT_FALSE(text.empty());
        const Recording r = Parsed(text);
        EXPECT_EQ(r.player, PersonPlayer);
        EXPECT_GT(r.playedSteps, 240);
        const std::optional<RecordingError> replay = ReplayRecording(r);
        EXPECT_FALSE(replay) << RecordingMessage("game", *replay);
    }
}

TEST(Recording, OnlyAPersonsOwnGamesAreRecorded) {
    GameOptions o;
    o.paddleSpeed = std::numeric_limits<double>::infinity();
    {
        PlaySession waiting(Wall(), o, true); // nothing launched: nothing to keep
        waiting.Frame(0.05, 1, 1);
        EXPECT_FALSE(waiting.TakeRecording());
    }
    const auto dropped = [&](auto spoil) {
        PlaySession s(Wall(), o, true);
        s.Launch();
        s.Frame(0.05, 1, 0);
        spoil(s);
        s.Frame(0.05, 1, 0);
        return !s.Recording() && !s.TakeRecording();
    };
    EXPECT_TRUE(dropped([](PlaySession& s) { s.game().setPlayer(ExpertParameters); }));
    EXPECT_TRUE(dropped([](PlaySession& s) { s.Frame(0.05, 4, 0); }));
    EXPECT_TRUE(dropped([](PlaySession& s) { s.game().setSpeedFactor(0.5); }));
    EXPECT_FALSE(dropped([](PlaySession&) {}));
}

TEST(Recording, IsRefusedAtTheLineWhereItIsNotTheFormat) {
    const std::string good = RecordedRun(CasualPlayer(), 1);
    const std::size_t play = good.find("\nplay\n") + 6;
    const std::string event = good.substr(play, good.find('\n', play) - play);
    const std::string step = event.substr(0, event.find(' '));
    struct Case {
        const char* what;
        std::string text;
        int line; // 0: the whole text
        const char* message;
    };
    const int firstEvent = 491; // 10 heading lines, 480 of the stage, the hidden slot's, play
    const Case cases[] = {
        {"empty", "", 0, "empty"},
        {"a letter", "Dear designer,\nthe stage is fine.\n", 1, "not a recording"},
        {"another version", Replaced(good, "dovrane-play", "dovrane-play 2"), 1, "format '2'"},
        {"cut in the heading", good.substr(0, good.find("rules")), 5, "cut short"},
        {"cut in a line", good.substr(0, good.size() - 3), 0, "not ended"},
        {"cut before its end", good.substr(0, good.rfind("end ")), 0, "cut short"},
        {"rules of NaN", Replaced(good, "rules", "rules nan 0 1 60 3"), 5, "four numbers"},
        {"an infinite speed", Replaced(good, "rules", "rules inf 0 1 60 3"), 5, "four numbers"},
        {"rules out of range", Replaced(good, "rules", "rules 300 0 1 600 3"), 5, "paddle width"},
        {"another stage", Replaced(good, "0,0,0,0,0,0", "1,0,10,30,0,0"), 8, "hash"},
        {"a stage line of words", Replaced(good, "0,0,0,0,0,0", "zero"), 0, "stage's line"},
        {"a hit on no brick", Replaced(good, step + " ", step + " h 0"), firstEvent, "slot 0"},
        {"a launch of NaN", Replaced(good, step + " ", step + " l nan"), firstEvent, "angle"},
        {"a huge line", Replaced(good, step + " ", std::string(100000, '9')), firstEvent,
         "longer than"},
        {"an unknown event", Replaced(good, step + " ", step + " q 1"), firstEvent, "unknown"},
        {"steps going back", Replaced(good, "end", "0 x\nend"), 0, "goes back"},
        {"hits that do not add up", Replaced(good, "end", OneHitMore(good)), 0, "hits and balls"},
        {"more after its end", good + "0 x\n", 0, "more after"},
        {"too large", good + std::string(MaxRecordingBytes, '\n'), 0, "larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recording r;
        const std::optional<RecordingError> error = ParseRecording(c.text, r);
        ASSERT_TRUE(error);
        if (c.line > 0) {
            EXPECT_EQ(error->line, c.line) << error->message;
        }
        EXPECT_NE(error->message.find(c.message), std::string::npos) << error->message;
        const std::string shown = RecordingMessage("plays/a.play", *error);
        EXPECT_EQ(shown.rfind(error->line > 0
                                  ? "plays/a.play:" + std::to_string(error->line) + ": error: "
                                  : std::string("plays/a.play: error: "),
                              0),
                  0u)
            << shown;
    }
}

TEST(Recording, ThatWasChangedDoesNotPlayAgain) {
    const std::string good = RecordedRun(ExpertPlayer(), 3);
    // The first move of the paddle, a little elsewhere: still a recording,
    // not the game that was played.
    const std::size_t at = good.find(" p ");
    const std::size_t lineStart = good.rfind('\n', at) + 1;
    const std::size_t end = good.find('\n', at);
    std::string line = good.substr(lineStart, end - lineStart);
    // Cut and appended: GCC 12 at -O3 warns (falsely, -Wrestrict) about
    // replace(pos, npos, "0").
    line.resize(line.rfind(' ') + 1);
    line += '0';
    std::string changed = good;
    changed.replace(lineStart, end - lineStart, line);
    Recording r;
    ASSERT_FALSE(ParseRecording(changed, r));
    const std::optional<RecordingError> replay = ReplayRecording(r);
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->line,
              static_cast<int>(std::count(
                  good.begin(), good.begin() + static_cast<std::ptrdiff_t>(lineStart), '\n')) +
                  1);
    EXPECT_NE(replay->message.find("paddle"), std::string::npos) << replay->message;
    // Of another version of the game's physics: read, not played again.
    ASSERT_FALSE(ParseRecording(Replaced(good, "physics", "physics 999"), r));
    ASSERT_TRUE(ReplayRecording(r));
    EXPECT_EQ(ReplayRecording(r)->line, 3);
}
