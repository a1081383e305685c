// The service that runs the games of the difficulty window and the heat map:
// figures that sharpen request by request up to those of the game's own
// simulation, the edited stage ahead of the others, a stop that frees the
// pool, and the disk cache across a restart (a new service on the same
// folder), whose damaged entries are played again and replaced.
#include "AnalysisService.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>

using namespace dovrane;

namespace {

constexpr int GamesTimeout = 120000; // ms: a debug build under a sanitizer is slow

struct Cell {
    int column, row, hardness;
};

BrickTable Stage(std::initializer_list<Cell> cells) {
    BrickTable t{};
    for (const Cell& c : cells) {
        const int slot = c.row * 12 + c.column;
        t[static_cast<std::size_t>(slot)] =
            PlacedBrick(slot, Brush{0x000000FF, static_cast<std::uint8_t>(c.hardness)});
    }
    return t;
}

// Bricks in every cell, as hard as they come: games that last long.
BrickTable HardStage() {
    BrickTable t{};
    for (int k = 0; k < GridCellCount; ++k)
        t[static_cast<std::size_t>(k)] = PlacedBrick(k, Brush{0x00FFFFFF, 30});
    return t;
}

std::vector<PlayerRegistry::Entry> Keys(std::initializer_list<const char*> keys) {
    std::vector<PlayerRegistry::Entry> players;
    for (const char* key : keys)
        players.push_back(Players().Find(key));
    return players;
}

// Every figure of a player, as the disk keeps them.
std::string Bytes(const BrickTable& table, const GameSettings& settings,
                  const PlayerRegistry::Entry& player, const PlayerFigures& figures) {
    return FormatFiguresEntry(FiguresRequest(table, AnalysisOptions(*player, settings)), figures);
}

QStringList EntryFiles(const QString& folder) {
    return QDir(folder + QStringLiteral("/dovrane"))
        .entryList({QStringLiteral("*.figures")}, QDir::Files, QDir::Name);
}

} // namespace

class TestAnalysisService : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> cache;
    std::string folder() const {
        return (cache->path() + QStringLiteral("/dovrane")).toStdString();
    }

  private slots:
    void init() {
        cache = std::make_unique<QTemporaryDir>();
        QVERIFY(cache->isValid());
    }

    void figuresSharpenUpToThoseOfTheSimulation() {
        AnalysisService service(nullptr, folder());
        const BrickTable table = Stage({Cell{5, 30, 1}, Cell{2, 3, 4}});
        const GameSettings settings;
        auto request = service.Ask(table, settings, Keys({"expert", "casual"}));
        QVERIFY(request->Running());
        QCOMPARE(request->Figures(0), nullptr);
        std::map<int, std::vector<int>> runs; // per player, the games of each arrival
        connect(request.get(), &AnalysisRequest::FiguresArrived, this,
                [&](int p) { runs[p].push_back(request->Figures(p)->summary.runs); });
        QSignalSpy finished(request.get(), &AnalysisRequest::Finished);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, GamesTimeout);
        QVERIFY(!request->Running());
        QCOMPARE(request->GamesToPlay(), 2 * AnalysisGames);
        QCOMPARE(request->GamesDone(), 2 * AnalysisGames);
        QCOMPARE(service.GamesPlayed(), 2 * AnalysisGames);
        for (int p = 0; p < 2; ++p) {
            // Several steps, each over more games, up to all of them.
            const std::vector<int>& seen = runs[p];
            QVERIFY2(seen.size() > 1, qPrintable(QString::number(seen.size())));
            QVERIFY(std::is_sorted(seen.begin(), seen.end(), std::less_equal<int>()));
            QCOMPARE(seen.back(), AnalysisGames);
            // The same figures, to the bit, as the game's own simulation.
            const PlayerRegistry::Entry player = request->Players()[std::size_t(p)];
            const PlayerFigures direct =
                FiguresOf(SimulateStage(table, AnalysisOptions(*player, settings)));
            QCOMPARE(Bytes(table, settings, player, *request->Figures(p)),
                     Bytes(table, settings, player, direct));
        }
        // The heat map follows the edited stage's default player.
        QVERIFY(service.Heat()[std::size_t(30 * 12 + 5)] >= 0);
        QVERIFY(service.Heat()[0] < 0);

        // Asked again: the figures at once, from memory, without a game.
        auto again = service.Ask(table, settings, Keys({"casual"}));
        QVERIFY(!again->Running());
        QVERIFY(again->Figures(0));
        QCOMPARE(again->Figures(0)->summary.runs, AnalysisGames);
        QCOMPARE(service.GamesPlayed(), 2 * AnalysisGames);

        // Another stage that waits leaves the heat of the edited one.
        const std::vector<float> heat = service.Heat();
        auto other = service.Ask(Stage({Cell{8, 12, 2}}), settings, Keys({"casual"}),
                                 AnalysisService::Priority::Waiting);
        QTRY_VERIFY_WITH_TIMEOUT(!other->Running(), GamesTimeout);
        QCOMPARE(service.Heat(), heat);
    }

    void anEmptyStagePlaysNothing() {
        AnalysisService service(nullptr, folder());
        BrickTable table{};
        auto request = service.Ask(table, GameSettings(), Keys({"casual"}));
        QVERIFY(request->NothingToPlay());
        QVERIFY(!request->Running());
        QTest::qWait(50);
        QCOMPARE(service.GamesPlayed(), 0);
    }

    void theEditedStageGoesFirst() {
        // One thread, so that the order is the pool's alone.
        AnalysisService service(nullptr, folder(), 1);
        auto waiting = service.Ask(Stage({Cell{1, 5, 30}, Cell{10, 5, 30}}), GameSettings(),
                                   Keys({"casual"}), AnalysisService::Priority::Waiting);
        // Its batches wait in the pool before the edited stage is asked for.
        QVERIFY(waiting->GamesToPlay() > 0);
        auto edited = service.Ask(Stage({Cell{5, 30, 1}}), GameSettings(), Keys({"casual"}));
        // The waiting stage's games when the edited stage's first batch is
        // back: the batch under way when the edited stage came, and any that
        // a fast build finished before, are in it (the pool's results come
        // back in the order they were made).
        int waitingAtFirstBatch = -1;
        connect(edited.get(), &AnalysisRequest::Progress, this, [&] {
            if (waitingAtFirstBatch < 0)
                waitingAtFirstBatch = waiting->GamesDone();
        });
        QSignalSpy finished(edited.get(), &AnalysisRequest::Finished);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, GamesTimeout);
        QCOMPARE(edited->Figures(0)->summary.runs, AnalysisGames);
        // From then on the edited stage had the thread to itself; in turn,
        // the waiting stage would have had all of its games by now.
        QVERIFY(waitingAtFirstBatch >= 0);
        QCOMPARE(waiting->GamesDone(), waitingAtFirstBatch);
        QVERIFY(waiting->Running());
        // Then it has its turn.
        QTRY_VERIFY_WITH_TIMEOUT(!waiting->Running(), GamesTimeout);
        QCOMPARE(waiting->Figures(0)->summary.runs, AnalysisGames);
    }

    void aStopFreesThePool() {
        AnalysisService service(nullptr, folder(), 1);
        auto hard = service.Ask(HardStage(), GameSettings(), Keys({"casual", "expert"}),
                                AnalysisService::Priority::Waiting);
        QTest::qWait(100); // games under way
        QSignalSpy progress(hard.get(), &AnalysisRequest::Progress);
        QSignalSpy figures(hard.get(), &AnalysisRequest::FiguresArrived);
        hard->Stop();
        QVERIFY(!hard->Running());
        const int played = service.GamesPlayed();

        // A stage asked after it is played at once: the hard stage's games,
        // minutes of them, ended within a step and none of them starts.
        auto next = service.Ask(Stage({Cell{5, 30, 1}}), GameSettings(), Keys({"casual"}),
                                AnalysisService::Priority::Waiting);
        QTRY_VERIFY_WITH_TIMEOUT(!next->Running(), GamesTimeout);
        QCOMPARE(service.GamesPlayed(), played + AnalysisGames);
        QCOMPARE(progress.count(), 0);
        QCOMPARE(figures.count(), 0);

        // Destroying a request stops it the same way, as does the service.
        auto again = service.Ask(HardStage(), GameSettings(), Keys({"random"}));
        QTest::qWait(100);
        again.reset();
        auto last = service.Ask(Stage({Cell{6, 30, 2}}), GameSettings(), Keys({"casual"}));
        QTRY_VERIFY_WITH_TIMEOUT(!last->Running(), GamesTimeout);
        hard = service.Ask(HardStage(), GameSettings(), Keys({"expert"}));
        QTest::qWait(100);
    }

    void keptFiguresShowAtOnceAfterARestart() {
        const BrickTable table = Stage({Cell{5, 30, 1}, Cell{9, 10, 2}});
        const GameSettings settings;
        std::vector<std::string> first;
        {
            AnalysisService service(nullptr, folder());
            auto request = service.Ask(table, settings, Keys({"expert", "casual"}));
            QTRY_VERIFY_WITH_TIMEOUT(!request->Running(), GamesTimeout);
            for (int p = 0; p < 2; ++p)
                first.push_back(Bytes(table, settings, request->Players()[std::size_t(p)],
                                      *request->Figures(p)));
        }
        QCOMPARE(EntryFiles(cache->path()).size(), 2);
        // The next start: all the figures at once, and no game.
        AnalysisService service(nullptr, folder());
        auto request = service.Ask(table, settings, Keys({"expert", "casual"}));
        QVERIFY(!request->Running());
        QCOMPARE(request->GamesToPlay(), 0);
        QTest::qWait(50);
        QCOMPARE(service.GamesPlayed(), 0);
        for (int p = 0; p < 2; ++p)
            QCOMPARE(
                Bytes(table, settings, request->Players()[std::size_t(p)], *request->Figures(p)),
                first[std::size_t(p)]);
        // Other rules are other figures: played, not read.
        GameSettings three = settings;
        three.balls = settings.balls == 5 ? 4 : 5;
        auto other = service.Ask(table, three, Keys({"casual"}));
        QTRY_VERIFY_WITH_TIMEOUT(!other->Running(), GamesTimeout);
        QCOMPARE(service.GamesPlayed(), AnalysisGames);
    }

    void aDamagedEntryIsPlayedAgainAndReplaced_data() {
        QTest::addColumn<int>("damage");
        QTest::newRow("cut in half") << 0;
        QTest::newRow("one figure changed") << 1;
        QTest::newRow("another stage's entry") << 2;
        QTest::newRow("empty") << 3;
    }
    void aDamagedEntryIsPlayedAgainAndReplaced() {
        QFETCH(int, damage);
        const BrickTable table = Stage({Cell{5, 30, 1}});
        const BrickTable another = Stage({Cell{5, 30, 2}});
        const GameSettings settings;
        const auto casual = Keys({"casual"});
        std::string kept;
        QByteArray anotherEntry;
        {
            AnalysisService service(nullptr, folder());
            auto request = service.Ask(another, settings, casual);
            QTRY_VERIFY_WITH_TIMEOUT(!request->Running(), GamesTimeout);
            QCOMPARE(EntryFiles(cache->path()).size(), 1);
            QFile file(cache->path() + "/dovrane/" + EntryFiles(cache->path())[0]);
            QVERIFY(file.open(QIODevice::ReadOnly));
            anotherEntry = file.readAll();
            QVERIFY(file.remove());
            request = service.Ask(table, settings, casual);
            QTRY_VERIFY_WITH_TIMEOUT(!request->Running(), GamesTimeout);
            kept = Bytes(table, settings, casual[0], *request->Figures(0));
        }
        const QStringList entries = EntryFiles(cache->path());
        QCOMPARE(entries.size(), 1);
        const QString name = cache->path() + "/dovrane/" + entries[0];
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        switch (damage) {
        case 0:
            bytes.truncate(bytes.size() / 2);
            break;
        case 1: {
            // A digit of a figure, the checksum left as it was.
            const qsizetype at = bytes.indexOf("\ncleared ");
            QVERIFY(at > 0);
            const qsizetype digit = at + qsizetype(qstrlen("\ncleared "));
            bytes[digit] = bytes[digit] == '1' ? '2' : '1';
            break;
        }
        case 2:
            bytes = anotherEntry;
            break;
        default:
            bytes.clear();
        }
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();

        {
            AnalysisService service(nullptr, folder());
            auto request = service.Ask(table, settings, casual);
            QTRY_VERIFY_WITH_TIMEOUT(!request->Running(), GamesTimeout);
            QCOMPARE(service.GamesPlayed(), AnalysisGames);
            QCOMPARE(Bytes(table, settings, casual[0], *request->Figures(0)), kept);
        }
        // Replaced: the next start reads it.
        AnalysisService service(nullptr, folder());
        auto request = service.Ask(table, settings, casual);
        QVERIFY(!request->Running());
        QCOMPARE(Bytes(table, settings, casual[0], *request->Figures(0)), kept);
    }
};

QTEST_GUILESS_MAIN(TestAnalysisService)
#include "test_analysisservice.moc"
