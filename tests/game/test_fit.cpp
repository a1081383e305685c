// The fit: a player with known parameters, recorded on fixed seeds, is found
// again from its recordings; too few recordings are said so per parameter,
// and those parameters keep 初心者's; the folder of recorded plays keeps its
// files private and within its size. And the fuzz seeds of recordings are
// what they say they are.
#include "Fit.h"
#include "PlayFolder.h"
#include "PlaySession.h"
#include "Recording.h"
#include "Simulate.h"
#include "Stages.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using namespace dovrane;
using dovrane::test::ModeOf;
using dovrane::test::TempFolder;

namespace {

// Three rows of hard bricks that no player clears in a few minutes, and a
// few soft ones below them.
BrickTable HardRows() {
    BrickTable t{};
    for (int k = 24; k < 60; ++k)
        t[static_cast<std::size_t>(k)] = PlacedBrick(k, Brush{0x00FF0000, 30});
    for (int k = 121; k < 131; k += 3)
        t[static_cast<std::size_t>(k)] = PlacedBrick(k, Brush{0x0000FF00, 1});
    return t;
}

// A person between 初心者 and 上級者.
constexpr PlayerParameters Known{
    .reactionSeconds = 0.4,
    .reactionJitterSeconds = 0.1,
    .lookSeconds = 0.12,
    .predictionErrorPx = 2,
    .predictionErrorPerPx = 0.1,
    .aimErrorPx = 5,
    .maxAimOffset = 0.7,
};

// The observations of runs of the player, each `seconds` long at most,
// every ball given back.
std::vector<PlayObservations> Recorded(const PlayerParameters& p, int runs, double seconds) {
    SimulationOptions o;
    o.player.key = "known";
    o.player.caption = "known";
    o.player.parameters = p;
    o.seed = 5;
    o.timeLimitSeconds = seconds;
    o.settings.balls = UnlimitedBalls;
    std::vector<PlayObservations> games;
    for (int i = 0; i < runs; ++i) {
        std::string text;
        o.recorded = [&text](int, std::string r) { text = std::move(r); };
        PlayRun(HardRows(), o, i);
        Recording r;
        EXPECT_FALSE(ParseRecording(text, r));
        games.push_back(Observe(r));
    }
    return games;
}

const FittedParameter& Field(const PlayerFit& fit, const std::string& name) {
    for (const FittedParameter& p : fit.parameters)
        if (p.field == name)
            return p;
    ADD_FAILURE() << "no parameter " << name;
    static const FittedParameter none;
    return none;
}

} // namespace

TEST(Fit, FindsAKnownPlayerAgainFromItsRecordings) {
    FitOptions options;
    options.resamples = 40;
    const PlayerFit fit = FitPlayer(Recorded(Known, 2, 200), options);
    EXPECT_EQ(fit.games, 2);
    EXPECT_NEAR(fit.minutes, 400.0 / 60, 0.01);
    struct Case {
        const char* field;
        double truth;
        double within; // share of the truth
    };
    const Case cases[] = {
        {"reactionSeconds", Known.reactionSeconds, 0.1},
        {"reactionJitterSeconds", Known.reactionJitterSeconds, 0.4},
        {"lookSeconds", Known.lookSeconds, 0.15},
        {"predictionErrorPerPx", Known.predictionErrorPerPx, 0.25},
        {"aimErrorPx", Known.aimErrorPx, 0.3},
        {"paddleSpeed", Known.paddleSpeed, 0.01},
        // A target that jumps is a hand without a movement time.
        {"moveSeconds", 0, 0},
        {"moveSecondsPerBit", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const FittedParameter& p = Field(fit, c.field);
        EXPECT_TRUE(p.enough) << p.events << " of " << p.needed;
        EXPECT_NEAR(p.value, c.truth, c.within * c.truth);
        EXPECT_LE(p.low, p.value);
        EXPECT_GE(p.high, p.value);
    }
    EXPECT_TRUE(PlayerProblem(fit.player).empty());
    EXPECT_EQ(fit.player.reactionSeconds, Field(fit, "reactionSeconds").value);
}

// A hand that moves the target on minimum-jerk paths, timed by Fitts' law:
// its movement time is found again, and so is the reaction time, read from
// the first movement that heads for the new landing point.
TEST(Fit, FindsTheHandsMovementTimeAgain) {
    struct Case {
        double moveSeconds, moveSecondsPerBit;
        bool losesBalls; // on HardRows (the other loses none)
    };
    for (const Case c : {Case{0.05, 0.1, true}, Case{0.15, 0.04, false}}) {
        PlayerParameters hand = Known;
        hand.moveSeconds = c.moveSeconds;
        hand.moveSecondsPerBit = c.moveSecondsPerBit;
        hand.paddleSpeed = std::numeric_limits<double>::infinity();
        SCOPED_TRACE(c.moveSeconds);
        FitOptions options;
        options.resamples = 30;
        const PlayerFit fit = FitPlayer(Recorded(hand, 2, 150), options);
        const FittedParameter& a = Field(fit, "moveSeconds");
        const FittedParameter& b = Field(fit, "moveSecondsPerBit");
        EXPECT_TRUE(a.enough) << a.events << " of " << a.needed;
        EXPECT_NEAR(a.value, c.moveSeconds, 0.4 * c.moveSeconds);
        EXPECT_NEAR(b.value, c.moveSecondsPerBit, 0.3 * c.moveSecondsPerBit);
        // The time of a 100 px move, which the two together give.
        const double bits = std::log2(11);
        EXPECT_NEAR(a.value + b.value * bits, c.moveSeconds + c.moveSecondsPerBit * bits,
                    0.15 * (c.moveSeconds + c.moveSecondsPerBit * bits));
        EXPECT_LE(a.low, a.value);
        EXPECT_GE(b.high, b.value);
        EXPECT_NEAR(Field(fit, "reactionSeconds").value, Known.reactionSeconds,
                    0.1 * Known.reactionSeconds);
        // Never capped: the hand sets the pace, the paddle has no top speed.
        EXPECT_TRUE(std::isinf(fit.player.paddleSpeed));
        EXPECT_EQ(fit.player.moveSeconds, a.value);
        // The fitted player loses balls as the hand's player does: the
        // errors are read from what the hand completed and from where the
        // paddle meets the ball, not from ends drawn out of movements cut
        // short (which made it lose three times as many).
        if (c.losesBalls) {
            SimulationOptions play;
            play.runs = 40;
            play.seed = 9;
            play.timeLimitSeconds = 300;
            play.settings.balls = UnlimitedBalls;
            play.player.parameters = hand;
            const double own = SimulateStage(HardRows(), play).ballsLostPerMinute;
            ASSERT_GT(own, 0.3);
            play.player.parameters = fit.player;
            EXPECT_NEAR(SimulateStage(HardRows(), play).ballsLostPerMinute, own, 0.35 * own);
        }
    }
}

TEST(Fit, SaysForEachParameterWhenTheRecordingsAreTooFew) {
    const PlayerFit fit = FitPlayer(Recorded(Known, 1, 12));
    const PlayerParameters casual = CasualParameters;
    ASSERT_EQ(fit.parameters.size(), 10u);
    for (const FittedParameter& p : fit.parameters) {
        SCOPED_TRACE(p.field);
        EXPECT_FALSE(p.enough);
        EXPECT_LT(p.events, p.needed);
        EXPECT_FALSE(p.eventsName.empty());
    }
    // ... and keep 初心者's values.
    PlayerParameters expected = casual;
    expected.aimRangePx = 0;
    EXPECT_EQ(fit.player, expected);
    EXPECT_EQ(FitPlayer({}).player, expected);
    EXPECT_EQ(FitPlayer({}).games, 0);
}

TEST(PlayFolder, KeepsPrivateFilesWithinItsSizeTheOldestDroppedFirst) {
    TempFolder home;
    const std::string path = home.path() + "/state/dovrane/plays";
    const std::string game =
        "dovrane-play 1\n" + std::string(1000, 'x') + "\nend stopped 2400 960 0 0\n";
    PlayFolder plays(path, 3500);
    std::string reason;
    ASSERT_TRUE(plays.Add(game, &reason)) << reason;
    EXPECT_EQ(ModeOf(path), 0700u);
    EXPECT_EQ(ModeOf(home.path() + "/state"), 0700u);
    ASSERT_EQ(plays.Names().size(), 1u);
    EXPECT_EQ(ModeOf(path + "/" + plays.Names()[0]), 0600u);
    const std::string first = plays.Names()[0];
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(plays.Add(game));
    // Three fit in 3500 bytes: the first is gone.
    const std::vector<std::string> names = plays.Names();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(std::count(names.begin(), names.end(), first), 0);
    const PlayFolder::Summary held = plays.Summarize();
    EXPECT_EQ(held.games, 3);
    EXPECT_DOUBLE_EQ(held.playedSeconds, 3 * 4.0);
    // Other files in the folder are neither counted nor removed.
    test::Write(path + "/notes.txt", "mine");
    EXPECT_EQ(plays.Clear(), 3);
    EXPECT_TRUE(plays.Names().empty());
    EXPECT_TRUE(std::filesystem::exists(path + "/notes.txt"));
    EXPECT_FALSE(plays.Add(std::string(4000, 'x'), &reason));

    // A link in the folder's place is never used, nor made private.
    const std::string target = home.path() + "/elsewhere";
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    ASSERT_EQ(chmod(target.c_str(), 0755), 0);
    ASSERT_EQ(symlink(target.c_str(), (home.path() + "/link").c_str()), 0);
    PlayFolder linked(home.path() + "/link");
    EXPECT_EQ(linked.Problem(), "is a symbolic link");
    EXPECT_FALSE(linked.Add(game));
    EXPECT_EQ(ModeOf(target), 0755u);
}

// The fuzz harness's seeds: two whole recordings, which read and play again,
// and broken ones, which are refused. DOVRANE_WRITE_FUZZ_SEEDS=1 writes them
// again when the format or the game changes.
TEST(Recording, TheFuzzSeedsAreWhatTheySay) {
    SimulationOptions o;
    o.seed = 2;
    o.timeLimitSeconds = 15;
    std::string player;
    o.recorded = [&player](int, std::string r) { player = std::move(r); };
    BrickTable few{};
    for (int k = 30; k < 42; k += 2)
        few[static_cast<std::size_t>(k)] = PlacedBrick(k, Brush{0x000000FF, 2});
    PlayRun(few, o, 0);
    GameOptions g;
    g.seed = 3;
    g.paddleSpeed = std::numeric_limits<double>::infinity();
    PlaySession session(few, g, true);
    session.Launch();
    for (int frame = 0; frame < 60 * 15 && !session.game().over(); ++frame) {
        session.PointTo(session.game().ball().x + 3 + (frame % 7) - 3);
        session.Frame(1.0 / 60, 1, 0);
    }
    const std::string person = session.TakeRecording().value_or("");
    const auto replace = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    const std::pair<const char*, std::string> seeds[] = {
        {"player-game.play", player},
        {"person-game.play", person},
        {"cut-short.play", player.substr(0, player.size() / 2)},
        {"other-version.play", replace(player, "dovrane-play 1", "dovrane-play 2")},
        {"not-a-number.play", replace(player, " b launch ", " b launch nan ")},
        {"other-stage.play", replace(player, "0,0,0,0,0,0\n", "1,255,10,30,0,0\n")},
    };
    const std::string folder = DOVRANE_RECORDINGS_CORPUS;
    const bool write = std::getenv("DOVRANE_WRITE_FUZZ_SEEDS") != nullptr;
    for (const auto& [name, text] : seeds) {
        SCOPED_TRACE(name);
        if (write)
            test::Write(folder + "/" + name, text);
        std::ifstream in(folder + "/" + name, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
        Recording r;
        const bool whole = std::string(name).find("-game") != std::string::npos;
        EXPECT_EQ(!ParseRecording(text, r), whole);
        if (whole) {
            EXPECT_FALSE(ReplayRecording(r));
        }
    }
}
