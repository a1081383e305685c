// The figures cache: what an entry depends on, the entry read back exactly,
// hostile entries refused, and the folder on disk (its modes, links, owner,
// size).
#include "FigureCache.h"
#include "FiguresSeed.h"
#include "Stages.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dovrane;
using dovrane::test::BrickAt;
using dovrane::test::ModeOf;
using dovrane::test::TempFolder;
using dovrane::test::Write;

namespace {

BrickTable FewBricks() {
    BrickTable t{};
    t[13] = BrickAt(31, 11, 60, 20, 1);
    t[40] = BrickAt(121, 31, 150, 40, 2);
    t[200] = BrickAt(241, 161, 270, 170, 1);
    return t;
}

SimulationOptions Few(int runs = 4) {
    SimulationOptions o;
    o.runs = runs;
    o.seed = 3;
    o.timeLimitSeconds = 90;
    o.brickFigures = true;
    o.threads = 1;
    return o;
}

PlayerFigures Played(const FiguresRequest& request) {
    return FiguresOf(SimulateStage(request.table, request.options));
}

// Every figure, to the bit.
void ExpectSame(const PlayerFigures& a, const PlayerFigures& b) {
    const SimulationResult &r = a.summary, &s = b.summary;
    EXPECT_EQ(r.player, s.player);
    EXPECT_EQ(r.settings, s.settings);
    EXPECT_EQ(r.timeLimitSeconds, s.timeLimitSeconds);
    EXPECT_EQ(r.bricksInPlay, s.bricksInPlay);
    EXPECT_EQ(r.bricksOutOfReach, s.bricksOutOfReach);
    EXPECT_EQ(r.totalHardness, s.totalHardness);
    EXPECT_EQ(r.runs, s.runs);
    EXPECT_EQ(r.clearedRuns, s.clearedRuns);
    EXPECT_EQ(r.gameOverRuns, s.gameOverRuns);
    EXPECT_EQ(r.clearedShare, s.clearedShare);
    EXPECT_EQ(r.gameOverShare, s.gameOverShare);
    EXPECT_EQ(r.timeLimitShare, s.timeLimitShare);
    EXPECT_EQ(r.p10ClearSeconds, s.p10ClearSeconds);
    EXPECT_EQ(r.medianClearSeconds, s.medianClearSeconds);
    EXPECT_EQ(r.p90ClearSeconds, s.p90ClearSeconds);
    EXPECT_EQ(r.medianClearSecondsOfCleared, s.medianClearSecondsOfCleared);
    EXPECT_EQ(r.ballsLostPerMinute, s.ballsLostPerMinute);
    EXPECT_EQ(r.hardnessRemovedShare, s.hardnessRemovedShare);
    EXPECT_EQ(r.lastTenthSeconds, s.lastTenthSeconds);
    EXPECT_EQ(r.medianHits, s.medianHits);
    ASSERT_EQ(r.bricks.size(), s.bricks.size());
    for (std::size_t i = 0; i < r.bricks.size(); ++i) {
        EXPECT_EQ(r.bricks[i].slot, s.bricks[i].slot);
        EXPECT_EQ(r.bricks[i].hardness, s.bricks[i].hardness);
        EXPECT_EQ(r.bricks[i].inReach, s.bricks[i].inReach);
        EXPECT_EQ(r.bricks[i].fellShare, s.bricks[i].fellShare);
        EXPECT_EQ(r.bricks[i].medianFallSeconds, s.bricks[i].medianFallSeconds);
    }
    EXPECT_EQ(a.clearSeconds, b.clearSeconds);
}

std::string Body(const std::string& entry) {
    return entry.substr(0, entry.rfind("end "));
}

std::string Replaced(std::string s, const std::string& from, const std::string& to) {
    const std::size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        s.replace(at, from.size(), to);
    return s;
}

// A folder of its own under /tmp, removed with all it holds.
std::string EntryPath(const FigureCache& cache, const FiguresRequest& request) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(request.hash));
    return cache.Folder() + "/" + hex + ".figures";
}

} // namespace

// The input names everything the figures depend on and nothing else.
TEST(FiguresInput, ChangesWithEverythingTheFiguresDependOn) {
    const BrickTable t = FewBricks();
    const SimulationOptions o = Few();
    const std::string input = FiguresInput(t, o);

    // What does not change the games.
    BrickTable junk = t; // an empty slot's other fields
    junk[300].X = 77;
    SimulationOptions other = o;
    other.threads = 8;
    other.progress = [](int, int) {};
    std::atomic<bool> stop{false};
    other.stop = &stop;
    other.player.key = "renamed";
    other.player.caption = "別名";
    EXPECT_EQ(FiguresInput(junk, other), input);
    other = o;
    other.settings.speedUp = -0.0;
    EXPECT_EQ(FiguresInput(t, other), input) << "-0 plays as 0";

    // What does.
    std::vector<std::pair<const char*, std::string>> changed;
    auto table = [&](const char* what, auto edit) {
        BrickTable c = t;
        edit(c);
        changed.emplace_back(what, FiguresInput(c, o));
    };
    auto options = [&](const char* what, auto edit) {
        SimulationOptions c = o;
        edit(c);
        changed.emplace_back(what, FiguresInput(t, c));
    };
    table("hardness", [](BrickTable& c) { c[13].Hardness = 2; });
    table("place", [](BrickTable& c) { c[40].X += 1; });
    table("width", [](BrickTable& c) { c[40].Width -= 1; });
    table("colour", [](BrickTable& c) { c[40].Color = 5; });
    table("another brick", [](BrickTable& c) { c[480] = BrickAt(0, 300, 30, 310, 1); });
    table("a brick in another slot", [](BrickTable& c) { std::swap(c[13], c[14]); });
    options("ball speed", [](SimulationOptions& c) { c.settings.ballSpeed = 301; });
    options("speed cap", [](SimulationOptions& c) { c.settings.speedCap = 1.5; });
    options("paddle", [](SimulationOptions& c) { c.settings.paddleWidth = 59.5; });
    options("balls", [](SimulationOptions& c) { c.settings.balls = UnlimitedBalls; });
    options("player", [](SimulationOptions& c) { c.player = ExpertPlayer(); });
    options("hand", [](SimulationOptions& c) { c.player.parameters.paddleSpeed = 601; });
    options("games", [](SimulationOptions& c) { c.runs = 5; });
    options("seed", [](SimulationOptions& c) { c.seed = 4; });
    options("limit", [](SimulationOptions& c) { c.timeLimitSeconds = 90.5; });
    options("per brick", [](SimulationOptions& c) { c.brickFigures = false; });
    for (const auto& [what, text] : changed)
        EXPECT_NE(text, input) << what;
    EXPECT_NE(input.find("version " + std::to_string(FiguresVersion) + "\n"), std::string::npos);
}

// Figures read back from an entry are the figures that were played, to the
// bit, with and without figures per brick.
TEST(FiguresEntry, GivesBackTheFiguresExactly) {
    for (const bool perBrick : {true, false}) {
        SimulationOptions o = Few(6);
        o.brickFigures = perBrick;
        o.settings = PresetSettings(GamePreset::Hard);
        const FiguresRequest request(FewBricks(), o);
        const PlayerFigures played = Played(request);
        ASSERT_EQ(played.summary.runs, 6);
        const std::string entry = FormatFiguresEntry(request, played);
        const std::optional<PlayerFigures> read = ParseFiguresEntry(entry, request);
        ASSERT_TRUE(read) << entry;
        ExpectSame(*read, played);
        EXPECT_EQ(read->summary.bricks.empty(), !perBrick);
    }
    // A run that lost its balls, one that ran out of time, a brick out of
    // reach: the fuzz seed's figures.
    const FiguresRequest seed = fuzz::SeedRequest();
    const PlayerFigures figures = fuzz::SeedFigures(seed);
    EXPECT_EQ(figures.summary.gameOverRuns, 1);
    EXPECT_EQ(figures.summary.bricksOutOfReach, 1);
    const std::optional<PlayerFigures> read =
        ParseFiguresEntry(FormatFiguresEntry(seed, figures), seed);
    ASSERT_TRUE(read);
    ExpectSame(*read, figures);
}

// The fuzz corpus starts from a whole entry of the harness's request. When
// the format or FiguresVersion changes, write it again with
// DOVRANE_WRITE_FUZZ_SEEDS=1 build/test/tests/game/test_game
// --gtest_filter=FiguresEntry.TheFuzzSeedIsWhole
TEST(FiguresEntry, TheFuzzSeedIsWhole) {
    const FiguresRequest request = fuzz::SeedRequest();
    const std::string entry = FormatFiguresEntry(request, fuzz::SeedFigures(request));
    const std::string path = std::string(DOVRANE_FIGURES_CORPUS) + "/whole";
    if (std::getenv("DOVRANE_WRITE_FUZZ_SEEDS"))
        Write(path, entry);
    std::ifstream in(path, std::ios::binary);
    const std::string stored{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(stored, entry) << "write the seed again (see above)";
    EXPECT_TRUE(ParseFiguresEntry(stored, request));
}

// Whatever an entry holds, it is read only when whole, of this version and
// of this request, with figures the request could have had.
TEST(FiguresEntry, RefusesEntriesThatAreNotWholeOrNotThisRequests) {
    const FiguresRequest request(FewBricks(), Few());
    const PlayerFigures played = Played(request);
    ASSERT_GT(played.summary.clearedRuns, 0);
    const std::string entry = FormatFiguresEntry(request, played);
    const std::string body = Body(entry);
    ASSERT_TRUE(ParseFiguresEntry(entry, request));

    // Cut anywhere, or any byte changed: the checksum tells.
    for (std::size_t n = 0; n < entry.size(); ++n)
        ASSERT_FALSE(ParseFiguresEntry(entry.substr(0, n), request)) << n;
    for (std::size_t i = 0; i < entry.size(); i += 7) {
        std::string bent = entry;
        bent[i] = static_cast<char>(bent[i] ^ 0x20);
        ASSERT_FALSE(ParseFiguresEntry(bent, request)) << i;
    }

    // Sealed again, so that only what they hold is wrong.
    const std::string cleared = "cleared " + std::to_string(played.summary.clearedRuns) + "\n";
    const std::string hostile[] = {
        Replaced(body, "version " + std::to_string(FiguresVersion), "version 0"),
        Replaced(body, "dovrane figures 1", "dovrane figures 2"),
        Replaced(body, "runs 4\n", "runs 5\n"),
        Replaced(body, cleared, "cleared 9\n"),
        Replaced(body, "game-over ", "game-over 9"),
        Replaced(body, "hardness-removed ", "hardness-removed 2"),
        Replaced(body, "balls-lost-per-minute ", "balls-lost-per-minute -1"),
        Replaced(body, "median-hits ", "median-hits nan"),
        Replaced(body, "last-tenth ", "last-tenth inf"),
        Replaced(body, "bricks 3\n13 ", "bricks 3\n14 "),
        Replaced(body, "bricks 3\n", "bricks 4\n"),
        Replaced(body, "bricks 3\n", "bricks 99999999999999999999\n"),
        Replaced(body, "clears ", "clears 1"),
        Replaced(body, "\nruns", "\n runs"),
        Replaced(body, "\n", "\r\n"),
        Replaced(body, "input ", "input 9999999"),
        Replaced(body, "input ", "input -"),
        body + "extra\n",
        body.substr(0, body.size() - 1),
        std::string(),
        "end 0000000000000000\n",
    };
    for (std::size_t i = 0; i < std::size(hostile); ++i)
        EXPECT_FALSE(ParseFiguresEntry(SealFiguresEntry(hostile[i]), request)) << i << ":\n"
                                                                               << hostile[i];
    EXPECT_TRUE(ParseFiguresEntry(SealFiguresEntry(body), request));

    // The entry of another request, found under this one's name (a
    // collision, or the stage as it was): never shown.
    SimulationOptions other = Few();
    other.seed = 4;
    EXPECT_FALSE(ParseFiguresEntry(entry, FiguresRequest(FewBricks(), other)));
    BrickTable edited = FewBricks();
    edited[13].Hardness = 3;
    EXPECT_FALSE(ParseFiguresEntry(entry, FiguresRequest(edited, Few())));
}

TEST(FigureCache, KeepsFiguresInAPrivateFolderAcrossInstances) {
    TempFolder home;
    ASSERT_FALSE(home.path().empty());
    const std::string folder = home.path() + "/cache/dovrane";
    const FiguresRequest request(FewBricks(), Few());
    const PlayerFigures played = Played(request);
    {
        FigureCache cache(folder);
        EXPECT_EQ(cache.Problem(), "");
        EXPECT_EQ(ModeOf(folder), 0700u);
        EXPECT_EQ(ModeOf(home.path() + "/cache"), 0700u);
        EXPECT_FALSE(cache.Find(request));
        std::string reason;
        ASSERT_TRUE(cache.Store(request, played, &reason)) << reason;
        EXPECT_EQ(ModeOf(EntryPath(cache, request)), 0600u);
        EXPECT_GT(cache.SizeOnDisk(), 0u);
    }
    FigureCache again(folder); // the next start
    const std::optional<PlayerFigures> found = again.Find(request);
    ASSERT_TRUE(found);
    ExpectSame(*found, played);

    // Figures of fewer games than asked for are not kept.
    PlayerFigures partial = played;
    partial.summary.runs = 2;
    std::string reason;
    EXPECT_FALSE(again.Store(request, partial, &reason));
    EXPECT_EQ(reason, "the figures are not of all the games asked for");

    // A corrupt entry is ignored, then replaced by the next store.
    Write(EntryPath(again, request), "dovrane figures 1\ninput 12\nnot the input");
    EXPECT_FALSE(again.Find(request));
    ASSERT_TRUE(again.Store(request, played));
    EXPECT_TRUE(again.Find(request));
    // Not a regular file: refused without waiting on it.
    ASSERT_EQ(unlink(EntryPath(again, request).c_str()), 0);
    ASSERT_EQ(mkfifo(EntryPath(again, request).c_str(), 0600), 0);
    EXPECT_FALSE(again.Find(request));
    ASSERT_TRUE(again.Store(request, played)); // the FIFO is replaced, not written into
    EXPECT_TRUE(again.Find(request));
}

// A folder that others may read is made private through its own
// descriptor; a link in its place, or a folder of another user, is never
// used, and what the link points to is left as it is.
TEST(FigureCache, UsesOnlyAFolderOfItsOwn) {
    TempFolder home;
    const std::string open = home.path() + "/open";
    ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
    FigureCache opened(open);
    EXPECT_EQ(opened.Problem(), "");
    EXPECT_EQ(ModeOf(open), 0700u);

    const std::string target = home.path() + "/elsewhere";
    const std::string link = home.path() + "/link";
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    ASSERT_EQ(chmod(target.c_str(), 0755), 0);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    FigureCache linked(link);
    EXPECT_EQ(linked.Problem(), "is a symbolic link");
    const FiguresRequest request(FewBricks(), Few(1));
    EXPECT_FALSE(linked.Find(request));
    std::string reason;
    EXPECT_FALSE(linked.Store(request, Played(request), &reason));
    EXPECT_EQ(reason, link + ": is a symbolic link");
    EXPECT_EQ(ModeOf(target), 0755u);

    const std::string file = home.path() + "/file";
    Write(file, "x");
    EXPECT_EQ(FigureCache(file).Problem(), "is not a folder");
    EXPECT_NE(FigureCache(file + "/below").Problem(), "");
    EXPECT_NE(FigureCache("relative/dovrane").Problem(), "");

    if (geteuid() != 0)
        GTEST_SKIP() << "a folder of another user needs root to make";
    const std::string theirs = home.path() + "/theirs";
    ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(chown(theirs.c_str(), 12345, 12345), 0);
    EXPECT_EQ(FigureCache(theirs).Problem(), "belongs to another user");
    EXPECT_EQ(ModeOf(theirs), 0700u);
}

// Past its size the cache drops the entries used least recently.
TEST(FigureCache, DropsTheLeastRecentlyUsedBeyondItsSize) {
    TempFolder home;
    std::vector<FiguresRequest> requests;
    std::vector<PlayerFigures> figures;
    for (std::uint64_t seed = 0; seed < 5; ++seed) {
        SimulationOptions o = Few(2);
        o.seed = seed;
        requests.emplace_back(FewBricks(), o);
        figures.push_back(Played(requests.back()));
    }
    const std::uint64_t entry = FormatFiguresEntry(requests[0], figures[0]).size();
    // Room for three entries of about this size.
    FigureCache cache(home.path() + "/c", 3 * entry + entry / 2);
    const auto at = [&](std::size_t i, time_t t) {
        const timespec times[2] = {{t, 0}, {t, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, EntryPath(cache, requests[i]).c_str(), times, 0), 0);
    };
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(cache.Store(requests[i], figures[i]));
        at(i, 1000000 + static_cast<time_t>(i));
    }
    ASSERT_TRUE(cache.Find(requests[0])); // used now: the newest
    ASSERT_TRUE(cache.Store(requests[3], figures[3]));
    EXPECT_TRUE(cache.Find(requests[0]));
    EXPECT_FALSE(cache.Find(requests[1])) << "the least recently used";
    EXPECT_TRUE(cache.Find(requests[2]));
    EXPECT_TRUE(cache.Find(requests[3]));
    EXPECT_LE(cache.SizeOnDisk(), 3 * entry + entry / 2);

    // An entry larger than the whole cache is not kept.
    FigureCache tiny(home.path() + "/tiny", entry / 2);
    std::string reason;
    EXPECT_FALSE(tiny.Store(requests[4], figures[4], &reason));
    EXPECT_EQ(reason, "the figures are too large for the cache");
}

TEST(FigureCache, LivesInTheUsersCacheFolder) {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const std::string saved = cache ? cache : "";
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    setenv("HOME", "/home/someone", 1);
    setenv("XDG_CACHE_HOME", "/var/cache/me", 1);
    EXPECT_EQ(FigureCache::DefaultFolder(), "/var/cache/me/dovrane");
    setenv("XDG_CACHE_HOME", "relative", 1);
    EXPECT_EQ(FigureCache::DefaultFolder(), "/home/someone/.cache/dovrane");
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(FigureCache::DefaultFolder(), "/home/someone/.cache/dovrane");
    unsetenv("HOME");
    EXPECT_EQ(FigureCache::DefaultFolder(), "");
    if (cache)
        setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    if (home)
        setenv("HOME", savedHome.c_str(), 1);
}
