// How well a player fitted to recorded play finds the person again and
// predicts how they do on stages they did not play. Prints figures; it
// checks nothing.
//
// Synthetic people: each has the seven parameters of a person (Player.h)
// drawn across a human range. Their decisions come from a player of those
// parameters; they reach the paddle through a hand that moves continuously,
// on minimum-jerk paths timed by Fitts' law, sampled at 60 Hz into the play
// window's own input path (PlaySession: the mouse, with its unlimited
// paddle speed). What is recorded is what a person's recording holds.
//
// Each person plays 01-classic and 04-heart in turn, recorded, for 2, 5 and
// 10 minutes of play (the shorter ones are the start of the longer); a
// player is fitted to each. Recovery compares the fit of 10 minutes with
// the person's parameters; prediction plays 02-pyramid and 05-fortress with
// the person itself, with the fitted players, with 上級者 and with 初心者, and
// compares the median clear time, the balls lost per minute and the clear
// share. Two people outside the model are fitted too: one who follows the
// ball's x a reaction time late without predicting, and one on the
// keyboard, whose paddle moves no faster than the arrow keys move it.
//
//   bench_fit            6 people, 20 runs per stage, a 10-minute limit
//   bench_fit --full     20 people, 100 runs per stage, a 30-minute limit
//   bench_fit --people N --runs N --limit SECONDS --resamples N
//   bench_fit --no-hand  the decisions reach the mouse at once, every step:
//                        the people are the model's own players
#include "Fit.h"
#include "Game.h"
#include "PlaySession.h"
#include "Player.h"
#include "PlayerRegistry.h"
#include "Random.h"
#include "Recording.h"
#include "Simulate.h"
#include "StageFile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace dovrane;

namespace {

struct BenchOptions {
    int people = 6;
    int runs = 20;
    double limitSeconds = 600;
    int resamples = 100;
    // Draws the people: another seed, other people from the same ranges.
    std::uint64_t seed = 20261213;
    // The decisions reach the mouse at once, every step: the people are the
    // model's own players, to tell the hand's share of the errors.
    bool noHand = false;
};

bool NoHand = false;

constexpr std::array<double, 3> Budgets = {2, 5, 10}; // minutes of recorded play
constexpr const char* RecordedStages[] = {"01-classic.DAT", "04-heart.DAT"};
constexpr const char* PredictedStages[] = {"02-pyramid.DAT", "05-fortress.DAT"};

BrickTable Example(const char* name) {
    BrickTable t{};
    const std::string path = std::string(DOVRANE_EXAMPLES) + "/" + name;
    if (ReadStageFile(path, t).status != StageReadResult::Status::Read) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(2);
    }
    return t;
}

// Fitts' law for the hand: a + b log2(D / W + 1).
constexpr double FittsA = 0.05;   // s
constexpr double FittsB = 0.1;    // s per bit
constexpr double FittsWidth = 10; // px

// A hand on a minimum-jerk path from where it was to where it was sent last.
class Hand {
  public:
    explicit Hand(double x) : from_(x), to_(x) {}
    void Send(double target, double now) {
        if (target == to_)
            return;
        from_ = At(now);
        to_ = target;
        start_ = now;
        const double distance = std::abs(to_ - from_);
        duration_ = distance < 0.5 ? 0 : FittsA + FittsB * std::log2(distance / FittsWidth + 1);
    }
    double At(double now) const {
        if (duration_ <= 0 || now >= start_ + duration_)
            return to_;
        const double t = (now - start_) / duration_;
        return from_ + (to_ - from_) * t * t * t * (10 - 15 * t + 6 * t * t);
    }

  private:
    double from_, to_;
    double start_ = 0, duration_ = 0;
};

enum class Kind { Model, Follower, Keyboard };

struct Person {
    Kind kind = Kind::Model;
    PlayerParameters p; // the decisions (Model, Keyboard); reactionSeconds for Follower
    std::string name;
};

PlayerParameters Draw(SplitMix64& r) {
    PlayerParameters p;
    p.reactionSeconds = r.uniform(0.15, 0.60);
    p.reactionJitterSeconds = r.uniform(0.02, 0.20);
    p.lookSeconds = r.uniform(0.05, 0.3);
    p.predictionErrorPx = r.uniform(0.5, 8);
    p.predictionErrorPerPx = r.uniform(0.02, 0.40);
    p.aimErrorPx = r.uniform(1, 12);
    p.maxAimOffset = r.uniform(0.3, 0.9);
    p.paddleSpeed = std::numeric_limits<double>::infinity();
    return p;
}

// One game of the person, stepped a game step at a time as the play window's
// frames step it; the hand reaches the mouse every fourth step (60 Hz).
struct PersonGame {
    PlaySession session;
    const Person& who;
    SplitMix64 mind;
    std::optional<Player> brain;
    Hand hand;
    std::deque<double> ballSeen; // Follower: the ball's centre, one a step
    std::int64_t step = 0;
    int keys = 0;

    PersonGame(const Person& person, const BrickTable& table, std::uint64_t seed, bool record)
        : session(table, Options(seed), record), who(person), mind(seed ^ 0x5DEECE66Dull),
          hand(session.game().paddleX() + session.game().paddleWidth() / 2) {
        if (who.kind != Kind::Follower)
            brain.emplace(who.p, session.game().view(), mind);
    }
    static GameOptions Options(std::uint64_t seed) {
        GameOptions g;
        g.seed = seed;
        g.paddleSpeed = std::numeric_limits<double>::infinity();
        return g;
    }

    void Step() {
        Game& game = session.game();
        const double now = static_cast<double>(step) / GameField::StepsPerSecond;
        double target = 0;
        bool launch = false;
        if (brain) {
            const PlayerMove m = brain->move(game.view(), mind);
            target = m.paddleTarget;
            launch = m.launch;
        } else {
            ballSeen.push_back(game.ball().x + GameField::BallSize / 2.0);
            const auto delay = static_cast<std::size_t>(who.p.reactionSeconds * 240);
            while (ballSeen.size() > delay + 1)
                ballSeen.pop_front();
            target = ballSeen.front();
            launch = ballSeen.size() > delay;
        }
        if (who.kind == Kind::Keyboard) {
            const double centre = game.paddleX() + game.paddleWidth() / 2;
            const int wanted = target > centre + 3 ? 1 : target < centre - 3 ? -1 : 0;
            if (wanted == 0 && keys != 0)
                session.PointTo(centre); // the key let go, as the window does
            keys = wanted;
        } else if (NoHand) {
            session.PointTo(target);
        } else {
            hand.Send(target, now);
            if (step % 4 == 0)
                session.PointTo(hand.At(now));
        }
        if (launch && game.ball().waiting)
            session.Launch();
        session.Frame(Game::StepSeconds, 1, keys);
        ++step;
    }
};

struct Outcome {
    bool cleared = false;
    double seconds = 0;
    int lost = 0;
};

Outcome PlayOut(const Person& who, const BrickTable& table, std::uint64_t seed, double limit) {
    PersonGame g(who, table, seed, false);
    const auto limitSteps = static_cast<std::int64_t>(limit * GameField::StepsPerSecond);
    while (!g.session.game().over() && g.session.game().stats().steps < limitSteps &&
           g.step < 4 * limitSteps)
        g.Step();
    const GameStats& s = g.session.game().stats();
    return {s.cleared, s.seconds(), s.livesLost};
}

// The person's recordings up to `minutes` of play, the two stages in turn.
std::vector<PlayObservations> Record(const Person& who, const std::vector<BrickTable>& stages,
                                     std::uint64_t seed, double minutes) {
    std::vector<PlayObservations> games;
    double left = minutes * 60;
    for (int k = 0; left > 0.5 && k < 1000; ++k) {
        PersonGame g(who, stages[std::size_t(k) % stages.size()], seed + std::uint64_t(k), true);
        const auto steps = static_cast<std::int64_t>(left * GameField::StepsPerSecond);
        while (!g.session.game().over() && g.session.game().stats().steps < steps &&
               g.step < 4 * steps + 2400)
            g.Step();
        left -= g.session.game().stats().seconds();
        if (std::optional<std::string> text = g.session.TakeRecording()) {
            Recording r;
            if (const auto e = ParseRecording(*text, r)) {
                std::fprintf(stderr, "a recording does not read: %s\n", e->message.c_str());
                std::exit(2);
            }
            games.push_back(Observe(r));
        }
    }
    return games;
}

// The three figures compared.
struct Figures {
    double median = 0; // median clear time, a run that did not clear counting as the limit
    double lostPerMinute = 0;
    double share = 0;
};

Figures OfOutcomes(std::vector<Outcome> runs, double limit) {
    Figures f;
    std::vector<double> times;
    double seconds = 0;
    int lost = 0, cleared = 0;
    for (const Outcome& o : runs) {
        times.push_back(o.cleared ? o.seconds : std::numeric_limits<double>::infinity());
        seconds += o.seconds;
        lost += o.lost;
        cleared += o.cleared;
    }
    std::sort(times.begin(), times.end());
    // As Simulate takes its median: the lower middle of an even count.
    const double m = times.empty() ? limit : times[(times.size() - 1) / 2];
    f.median = std::min(m, limit);
    f.lostPerMinute = seconds > 0 ? lost / (seconds / 60) : 0;
    f.share = runs.empty() ? 0 : double(cleared) / double(runs.size());
    return f;
}

Figures OfModel(const PlayerParameters& p, const BrickTable& table, const BenchOptions& o) {
    SimulationOptions s;
    s.player.key = "bench";
    s.player.caption = "bench";
    s.player.parameters = p;
    s.runs = o.runs;
    s.seed = 7;
    s.timeLimitSeconds = o.limitSeconds;
    const SimulationResult r = SimulateStage(table, s);
    return {std::min(r.medianClearSeconds.value_or(o.limitSeconds), o.limitSeconds),
            r.ballsLostPerMinute, r.clearedShare};
}

// Runs fn(i) for i in [0, n) on every processor.
void ParallelFor(int n, const std::function<void(int)>& fn) {
    std::atomic<int> next{0};
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < cores; ++t)
        threads.emplace_back([&] {
            for (int i = next++; i < n; i = next++)
                fn(i);
        });
    for (std::thread& t : threads)
        t.join();
}

double Median(std::vector<double> v) {
    if (v.empty())
        return std::nan("");
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The RMS of where the ball meets the paddle against its centre, px.
double Spread(const std::vector<PlayObservations>& games) {
    double sum = 0;
    int n = 0;
    for (const PlayObservations& g : games)
        for (const PlayObservations::Arrival& a : g.arrivals) {
            sum += a.offset * a.offset;
            ++n;
        }
    return n ? std::sqrt(sum / n) : std::nan("");
}

// A model player's recordings on the two stages, `minutes` of play each.
std::vector<PlayObservations>
ModelRecordings(const PlayerParameters& p, const std::vector<BrickTable>& stages, double minutes) {
    std::vector<PlayObservations> games;
    SimulationOptions o;
    o.player.key = "bench";
    o.player.caption = "bench";
    o.player.parameters = p;
    o.seed = 11;
    o.timeLimitSeconds = minutes * 60;
    o.settings.balls = UnlimitedBalls;
    for (const BrickTable& t : stages) {
        std::string text;
        o.recorded = [&text](int, std::string r) { text = std::move(r); };
        PlayRun(t, o, 0);
        Recording r;
        if (!ParseRecording(text, r))
            games.push_back(Observe(r));
    }
    return games;
}

double CpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

const char* const FieldNames[] = {"reactionSeconds",   "reactionJitterSeconds", "lookSeconds",
                                  "predictionErrorPx", "predictionErrorPerPx",  "aimErrorPx",
                                  "maxAimOffset"};

double Truth(const PlayerParameters& p, int field) {
    const double values[] = {p.reactionSeconds,   p.reactionJitterSeconds, p.lookSeconds,
                             p.predictionErrorPx, p.predictionErrorPerPx,  p.aimErrorPx,
                             p.maxAimOffset};
    return values[field];
}

} // namespace

int main(int argc, char** argv) {
    BenchOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--full") {
            o.people = 20;
            o.runs = 100;
            o.limitSeconds = 1800;
            o.resamples = 200;
        } else if (a == "--no-hand") {
            o.noHand = NoHand = true;
        } else if (a == "--people" && more) {
            o.people = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--runs" && more) {
            o.runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--limit" && more) {
            o.limitSeconds = std::max(1.0, std::atof(argv[++i]));
        } else if (a == "--resamples" && more) {
            o.resamples = std::max(0, std::atoi(argv[++i]));
        } else if (a == "--seed" && more) {
            o.seed = std::strtoull(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr,
                         "usage: bench_fit [--full] [--people N] [--runs N] [--limit SECONDS] "
                         "[--resamples N] [--seed S] [--no-hand]\n");
            return 2;
        }
    }
    const double cpuStart = CpuSeconds();
    std::printf("bench_fit: %d synthetic people (seed %llu), %d runs per stage, limit %.0f s, "
                "normal rules, %d resamples, %s, %u threads\n\n",
                o.people, static_cast<unsigned long long>(o.seed), o.runs, o.limitSeconds,
                o.resamples,
                o.noHand ? "no hand (decisions reach the mouse at once)"
                         : "minimum-jerk hand timed by Fitts' law, mouse at 60 Hz",
                std::max(1u, std::thread::hardware_concurrency()));

    std::vector<BrickTable> recorded, predicted;
    for (const char* s : RecordedStages)
        recorded.push_back(Example(s));
    for (const char* s : PredictedStages)
        predicted.push_back(Example(s));

    // The people: the synthetic ones, then the two outside the model.
    std::vector<Person> people;
    SplitMix64 draw(o.seed);
    for (int k = 0; k < o.people; ++k)
        people.push_back({Kind::Model, Draw(draw), "person " + std::to_string(k + 1)});
    Person follower{Kind::Follower, {}, "follows the ball"};
    follower.p.reactionSeconds = 0.25;
    Person keyboard{Kind::Keyboard, CasualParameters, "keyboard"};
    keyboard.p.paddleSpeed = std::numeric_limits<double>::infinity();
    people.push_back(follower);
    people.push_back(keyboard);
    const int everyone = static_cast<int>(people.size());

    // Record and fit, per person and budget.
    std::vector<std::array<PlayerFit, Budgets.size()>> fits(people.size());
    std::vector<double> spreadTruth(people.size());
    ParallelFor(everyone * int(Budgets.size()), [&](int i) {
        const auto who = std::size_t(i) / Budgets.size();
        const auto b = std::size_t(i) % Budgets.size();
        const std::vector<PlayObservations> games =
            Record(people[who], recorded, 1000 * (who + 1), Budgets[b]);
        FitOptions f;
        f.resamples = o.resamples;
        fits[who][b] = FitPlayer(games, f);
        if (b + 1 == Budgets.size())
            spreadTruth[who] = Spread(games);
    });
    const double cpuFit = CpuSeconds() - cpuStart;

    // Recovery from 10 minutes.
    std::printf("Recovery from 10 minutes (%d people)\n", o.people);
    std::printf("  %-22s %9s %9s %10s %s\n", "parameter", "med. err", "within", "interval",
                "(median relative error; people within 10 %; 90 % interval holds the truth)");
    double reactionMedian = 0;
    for (int field = 0; field < 7; ++field) {
        std::vector<double> errors;
        int within = 0, held = 0, enough = 0;
        for (int k = 0; k < o.people; ++k) {
            const PlayerFit& fit = fits[std::size_t(k)].back();
            const FittedParameter& p = fit.parameters[std::size_t(field)];
            const double truth = Truth(people[std::size_t(k)].p, field);
            const double e = std::abs(p.value - truth) / truth;
            errors.push_back(e);
            within += e <= 0.10;
            enough += p.enough;
            held += p.enough && p.low <= truth && truth <= p.high;
        }
        if (field == 0)
            reactionMedian = Median(errors);
        std::printf("  %-22s %8.1f%% %6d/%-2d %7d/%-2d%s\n", FieldNames[field],
                    100 * Median(errors), within, o.people, held, o.people,
                    enough < o.people ? "  (some too few: casual's value kept)" : "");
    }
    {
        std::vector<double> spreadErrors(std::size_t(o.people));
        ParallelFor(o.people, [&](int k) {
            const PlayerParameters fitted = fits[std::size_t(k)].back().player;
            const double model = Spread(ModelRecordings(fitted, recorded, 5));
            spreadErrors[std::size_t(k)] =
                std::abs(model - spreadTruth[std::size_t(k)]) / spreadTruth[std::size_t(k)];
        });
        int within = 0;
        for (double e : spreadErrors)
            within += e <= 0.15;
        std::printf("  %-22s %8.1f%% %6d/%-2d   (the paddle against the ball at arrival, RMS; "
                    "within 15 %%)\n",
                    "final-position spread", 100 * Median(spreadErrors), within, o.people);
        std::printf("  targets: reaction time within 10 %% (median) %s; spread within 15 %% "
                    "(median) %s; each interval holds the truth for 3 in 4 people: see above\n",
                    reactionMedian <= 0.10 ? "met" : "not met",
                    Median(spreadErrors) <= 0.15 ? "met" : "not met");
    }
    // The hand's movement time: every person's hand has the same (0 without
    // the hand), so the fitted values are shown against it, and the time
    // of a 100 px move that the two give together.
    {
        const double a = NoHand ? 0 : FittsA, b = NoHand ? 0 : FittsB;
        const double bits = std::log2(100 / FittsWidth + 1);
        std::vector<double> fa, fb, t100;
        int heldA = 0, heldB = 0;
        for (int k = 0; k < o.people; ++k) {
            const PlayerFit& fit = fits[std::size_t(k)].back();
            const FittedParameter& pa = fit.parameters[8];
            const FittedParameter& pb = fit.parameters[9];
            fa.push_back(pa.value);
            fb.push_back(pb.value);
            t100.push_back(pa.value + pb.value * bits);
            heldA += pa.enough && pa.low <= a && a <= pa.high;
            heldB += pb.enough && pb.low <= b && b <= pb.high;
        }
        std::printf("  hand's movement time (the people's: %.3f s + %.3f s per bit, %.3f s for "
                    "100 px)\n",
                    a, b, a + b * bits);
        std::printf("  %-22s %9.3f  interval %d/%d\n", "moveSeconds (median)", Median(fa), heldA,
                    o.people);
        std::printf("  %-22s %9.3f  interval %d/%d\n", "moveSecondsPerBit", Median(fb), heldB,
                    o.people);
        std::printf("  %-22s %9.3f\n", "100 px move (median)", Median(t100));
    }

    // Prediction.
    std::printf("\nPrediction on 02-pyramid and 05-fortress (%d runs, limit %.0f s)\n", o.runs,
                o.limitSeconds);
    // The people themselves.
    std::vector<std::array<Figures, 2>> truth(people.size());
    {
        std::vector<Outcome> outcomes(people.size() * 2 * std::size_t(o.runs));
        ParallelFor(int(outcomes.size()), [&](int i) {
            const auto who = std::size_t(i) / (2 * std::size_t(o.runs));
            const auto stage = std::size_t(i) / std::size_t(o.runs) % 2;
            const auto run = std::size_t(i) % std::size_t(o.runs);
            outcomes[std::size_t(i)] =
                PlayOut(people[who], predicted[stage], 777 + run, o.limitSeconds);
        });
        for (std::size_t who = 0; who < people.size(); ++who)
            for (std::size_t stage = 0; stage < 2; ++stage) {
                const auto first =
                    outcomes.begin() + std::ptrdiff_t((who * 2 + stage) * std::size_t(o.runs));
                truth[who][stage] = OfOutcomes({first, first + o.runs}, o.limitSeconds);
            }
    }
    std::array<Figures, 2> expert, casual;
    for (std::size_t stage = 0; stage < 2; ++stage) {
        expert[stage] = OfModel(ExpertParameters, predicted[stage], o);
        casual[stage] = OfModel(CasualParameters, predicted[stage], o);
    }
    std::vector<std::array<std::array<Figures, 2>, Budgets.size()>> model(people.size());
    for (std::size_t who = 0; who < people.size(); ++who)
        for (std::size_t b = 0; b < Budgets.size(); ++b)
            for (std::size_t stage = 0; stage < 2; ++stage)
                model[who][b][stage] = OfModel(fits[who][b].player, predicted[stage], o);

    struct Measure {
        const char* name;
        double Figures::*field;
        const char* unit;
    };
    const Measure measures[] = {{"median clear time", &Figures::median, "s"},
                                {"balls lost per minute", &Figures::lostPerMinute, ""},
                                {"clear share", &Figures::share, ""}};
    std::printf("  error: |predicted - the person's own|, median over the %d people and both "
                "stages\n",
                o.people);
    std::printf("  %-22s %12s %12s %12s %18s\n", "figure", "fit 2 min", "fit 5 min", "fit 10 min",
                "nearer of 上級者/初心者");
    for (const Measure& m : measures) {
        std::array<std::vector<double>, Budgets.size()> fitted;
        std::vector<double> nearer;
        for (int k = 0; k < o.people; ++k)
            for (std::size_t stage = 0; stage < 2; ++stage) {
                const double own = truth[std::size_t(k)][stage].*m.field;
                for (std::size_t b = 0; b < Budgets.size(); ++b)
                    fitted[b].push_back(std::abs(model[std::size_t(k)][b][stage].*m.field - own));
                nearer.push_back(std::min(std::abs(expert[stage].*m.field - own),
                                          std::abs(casual[stage].*m.field - own)));
            }
        const double near = Median(nearer);
        std::printf("  %-22s %12.3f %12.3f %12.3f %12.3f  ", m.name, Median(fitted[0]),
                    Median(fitted[1]), Median(fitted[2]), near);
        if (near > 0)
            std::printf("10 min/nearer %.2f (target at most 0.5: %s)\n", Median(fitted[2]) / near,
                        Median(fitted[2]) <= near / 2 ? "met" : "not met");
        else
            std::printf("the nearer one is exact: no ratio\n");
    }

    std::printf("\nOutside the model (fitted to 10 minutes): the person's own, then the fit's "
                "(median clear time s, balls lost/min, clear share)\n");
    for (std::size_t who = std::size_t(o.people); who < people.size(); ++who)
        for (std::size_t stage = 0; stage < 2; ++stage) {
            const Figures& t = truth[who][stage];
            const Figures& f = model[who].back()[stage];
            std::printf("  %-17s %-16s own %7.1f %5.2f %4.2f   fit %7.1f %5.2f %4.2f   "
                        "reaction fitted %.3f s\n",
                        people[who].name.c_str(), PredictedStages[stage], t.median, t.lostPerMinute,
                        t.share, f.median, f.lostPerMinute, f.share,
                        fits[who].back().player.reactionSeconds);
        }

    std::printf("\nCPU time: %.1f s recording and fitting, %.1f s in all\n", cpuFit,
                CpuSeconds() - cpuStart);
    return 0;
}
