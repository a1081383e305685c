#include "Fit.h"

#include "Game.h"
#include "GameMath.h"
#include "Random.h"
#include "Simulate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <tuple>

namespace dovrane {

namespace {

// The natural logarithm of x > 0, from its binary exponent and a series, so
// that a fit gives the same figures on every processor, as the game does
// (GameMath.h): the C library's log may differ in its last bits.
double FitLog(double x) {
    int exponent = 0;
    const double m = std::frexp(x, &exponent); // x = m 2^exponent, m in [0.5, 1)
    const double z = (m - 1) / (m + 1);        // |z| <= 1/3
    const double z2 = z * z;
    double term = z, sum = 0;
    for (int k = 1; k < 60; k += 2) {
        sum += term / k;
        term *= z2;
    }
    return 2 * sum + exponent * 0.693147180559945309417232121458;
}

constexpr double StepsPerSecond = GameField::StepsPerSecond;
// The target's velocity is read over bins of this many steps: a 60th of a
// second, a frame of the play window.
constexpr int Bin = 4;
// Slower than this (px per bin, 45 px/s) the target stands.
constexpr double StillPxPerBin = 0.75;
// A movement that starts from a dip of its speed: the dip is below this
// share of the speeds on either side.
constexpr double DipShare = 0.85;
// ... and at least this much (px per bin) below them: a mouse moves by
// whole pixels.
constexpr double DipPx = 1;
constexpr int StepsPerMinute = GameField::StepsPerSecond * 60;

// The events each parameter needs.
constexpr int TurnsNeeded = 30;
constexpr int CorrectionsNeeded = 30;
constexpr int DecisionsNeeded = 60;
constexpr int AimsNeeded = 30;
// Aims steeper than this share of the paddle rule's 70 degrees (21 degrees)
// tell the aim range: no person holds back aims as low as that.
constexpr double SteepAim = 0.3;
// Ten seconds of moves, a 60th of a second each.
constexpr int MovesNeeded = 600;
// A second of a capped paddle tells its top speed.
constexpr int CappedNeeded = 60;
constexpr int MovementsNeeded = 30;
// A movement tells its time when seen past this share of it, and is at
// least this long (px).
constexpr double MovementSeen = 0.6;
constexpr double MovementLeastPx = 8;
// A decision is where its movement was heading when seen past this share
// of it; cut shorter, the hand's fitted time finds its end when at least
// this share was seen.
constexpr double DecisionSeen = 0.5;
constexpr double DecisionLeastSeen = 0.25;
// A movement of the target is fitted over this many steps at most (a
// second).
constexpr std::int64_t MovementLongest = GameField::StepsPerSecond;

struct PaddleSample {
    std::int64_t step;
    double target;
    double x;
};

// The paddle as the recording tells it: its target and left edge after
// each step.
class PaddleTrack {
  public:
    explicit PaddleTrack(const Recording& r) {
        const Game start(r.table, ReplayOptions(r));
        samples_.push_back({-1, start.paddleTarget(), start.paddleX()});
        for (const RecordingEvent& e : r.events)
            if (e.kind == RecordingEvent::Kind::Paddle)
                samples_.push_back({e.step, e.target, e.paddleX});
    }
    // The sample in force after the step (the first one before it).
    const PaddleSample& At(std::int64_t step) const {
        const auto after =
            std::upper_bound(samples_.begin(), samples_.end(), step,
                             [](std::int64_t s, const PaddleSample& p) { return s < p.step; });
        // Before the first sample (a movement fitted from its start), the
        // first.
        return after == samples_.begin() ? samples_.front() : *(after - 1);
    }
    const std::vector<PaddleSample>& Samples() const { return samples_; }

  private:
    std::vector<PaddleSample> samples_;
};

// How far the target (or the paddle) moved in each bin in which it moved,
// in order of the bins: bin k holds the steps 4k - 3 to 4k.
struct BinMove {
    std::int64_t bin;
    double by;
};
std::vector<BinMove> BinMoves(const PaddleTrack& track, bool paddle) {
    std::vector<BinMove> moves;
    const std::vector<PaddleSample>& samples = track.Samples();
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const double by =
            paddle ? samples[i].x - samples[i - 1].x : samples[i].target - samples[i - 1].target;
        if (samples[i].step <= 0 || by == 0)
            continue;
        const std::int64_t bin = (samples[i].step + Bin - 1) / Bin;
        if (!moves.empty() && moves.back().bin == bin)
            moves.back().by += by;
        else
            moves.push_back({bin, by});
    }
    return moves;
}

// The starts of the target's movements, in steps (fractional), in order.
std::vector<double> MovementStarts(const PaddleTrack& track) {
    const std::vector<BinMove> moves = BinMoves(track, false);
    // The velocity of bin k, px per bin.
    const auto v = [&moves](std::size_t i, std::int64_t k) {
        // moves[i] is bin k's or the first after it; look around it.
        for (std::size_t j = i > 2 ? i - 2 : 0; j < moves.size() && j <= i + 2; ++j)
            if (moves[j].bin == k)
                return moves[j].by;
        return 0.0;
    };
    std::vector<double> starts;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const std::int64_t k = moves[i].bin;
        const double velocity = moves[i].by;
        const double now = std::abs(velocity);
        if (now < StillPxPerBin)
            continue;
        const double previous = v(i, k - 1), next = v(i, k + 1);
        const double before = std::abs(previous);
        const auto kd = static_cast<double>(k);
        if (before < StillPxPerBin || previous * velocity < 0) {
            // From rest: a smooth hand's speed rises as the square of the
            // time since it started, so the time since is twice the speed
            // over its rise (a jump of the target has no rise).
            double since = 0;
            if (next * velocity > 0 && std::abs(next) > now)
                since = std::clamp(2 * now * Bin / (std::abs(next) - now), 0.0, 2.0 * Bin);
            starts.push_back(kd * Bin - Bin / 2.0 - since);
        } else {
            const double earlier = std::abs(v(i, k - 2));
            if (before < DipShare * earlier && before < DipShare * now &&
                std::min(earlier, now) - before >= DipPx)
                starts.push_back((kd - 1) * Bin - Bin / 2.0); // at the dip
        }
    }
    return starts;
}

struct Segment {
    std::int64_t step = 0; // of the course that begins it (its state is after this step)
    GameBall ball;
    double speed = 0;
    std::int64_t end = 0; // the step that ends it
    bool lost = false;    // ended by the ball lost
    RecordedContact endContact = RecordedContact::Wall;
    bool endsInCourse = false;
};

bool Falling(const Segment& s) {
    return s.ball.dy > 0 && s.ball.y + GameField::BallSize / 2.0 < PaddleLineY;
}

// Where the ball's centre meets the paddle's line, and the path to there.
double Landing(const Segment& s, double& path) {
    const double cx = s.ball.x + GameField::BallSize / 2.0;
    const double cy = s.ball.y + GameField::BallSize / 2.0;
    path = (PaddleLineY - cy) / s.ball.dy;
    return FoldAcrossField(cx + s.ball.dx * path);
}

int MinuteOf(std::int64_t step) {
    return static_cast<int>(std::min<std::int64_t>(step / StepsPerMinute, 1 << 30));
}

// The latest start in (from, to].
const double* LatestStart(const std::vector<double>& starts, double from, double to) {
    auto it = std::upper_bound(starts.begin(), starts.end(), to);
    if (it == starts.begin() || *(it - 1) <= from)
        return nullptr;
    return &*(it - 1);
}

// The grid of movement times, built by products only (no pow: the same
// bits everywhere).
const std::array<double, HandGridSize>& HandGrid() {
    static const std::array<double, HandGridSize> grid = [] {
        std::array<double, HandGridSize> g{};
        double t = 1.0 / GameField::StepsPerSecond;
        for (double& v : g) {
            v = t;
            t *= 1.14;
        }
        return g;
    }();
    return grid;
}

// A minimum-jerk path fitted to the target's path from a start of a
// movement to `end`.
struct HandPath {
    double from = 0;          // where the target stood at the start
    double distance = 0;      // the best fit's, px (signed)
    double seconds = 0;       // the best fit's movement time
    double seen = 0;          // seconds of it seen
    int points = 0;           // ends of 60ths of a second seen
    int best = 0;             // the best time's index in the grid
    std::vector<float> reach; // the best distance for each time of the grid
};

HandPath FitHandPath(const PaddleTrack& track, double start, std::int64_t end) {
    HandPath h;
    // The movement starts at one of the steps within a 60th of a second of
    // the start found, from where the target stood then; the ends of the
    // 60ths of a second after the latest of them are compared.
    constexpr int Shift = Bin;
    const auto found = static_cast<std::int64_t>(std::floor(start));
    end = std::min(end, found + MovementLongest);
    std::vector<double> steps;
    for (std::int64_t step = (found + Shift) / Bin * Bin + Bin; step <= end; step += Bin)
        steps.push_back(static_cast<double>(step));
    h.points = static_cast<int>(steps.size());
    h.from = track.At(found).target;
    if (steps.empty())
        return h;
    std::vector<double> targets;
    for (const double step : steps)
        targets.push_back(track.At(static_cast<std::int64_t>(step)).target);
    const std::array<double, HandGridSize>& grid = HandGrid();
    const auto fitFrom = [&](std::int64_t t0, double x0, int k, double& distance) {
        const double length = grid[static_cast<std::size_t>(k)] * StepsPerSecond;
        double ys = 0, ss = 0, yy = 0;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const double y = targets[i] - x0;
            const double u = MinimumJerk((steps[i] - static_cast<double>(t0)) / length);
            ys += y * u;
            ss += u * u;
            yy += y * y;
        }
        distance = ss > 0 ? ys / ss : 0;
        return ss > 0 ? yy - ys * ys / ss : yy;
    };
    double bestResidual = std::numeric_limits<double>::infinity();
    std::int64_t bestStart = found;
    for (const std::int64_t shift : {0, -1, 1, -2, 2, -3, 3, -4, 4}) {
        const std::int64_t t0 = found + shift;
        const double x0 = track.At(t0).target;
        for (int k = 0; k < HandGridSize; ++k) {
            double distance = 0;
            const double residual = fitFrom(t0, x0, k, distance);
            if (residual < bestResidual - 1e-9) {
                bestResidual = residual;
                bestStart = t0;
                h.best = k;
            }
        }
    }
    h.from = track.At(bestStart).target;
    h.seen = (steps.back() - static_cast<double>(bestStart)) / StepsPerSecond;
    h.reach.resize(HandGridSize);
    for (int k = 0; k < HandGridSize; ++k) {
        double distance = 0;
        fitFrom(bestStart, h.from, k, distance);
        h.reach[static_cast<std::size_t>(k)] = static_cast<float>(distance);
    }
    h.seconds = grid[static_cast<std::size_t>(h.best)];
    h.distance = h.reach[static_cast<std::size_t>(h.best)];
    return h;
}

// Whether the fit saw the movement far enough to know where it was heading.
bool Settled(const HandPath& h, double share) {
    return h.points >= 2 && h.best < HandGridSize - 1 && h.seen >= share * h.seconds;
}

} // namespace

double HandGridSeconds(int k) {
    return HandGrid()[static_cast<std::size_t>(std::clamp(k, 0, HandGridSize - 1))];
}

PlayObservations Observe(const Recording& r) {
    PlayObservations o;
    o.playedSeconds = r.PlayedSeconds();
    const PaddleTrack track(r);
    const std::vector<double> starts = MovementStarts(track);
    const double half = r.rules.paddleWidth / 2;

    // The ball's courses, each until the next or the ball's loss.
    std::vector<Segment> segments;
    std::vector<std::pair<std::int64_t, int>> hits; // step, slot
    for (const RecordingEvent& e : r.events) {
        if (e.kind == RecordingEvent::Kind::Hit)
            hits.emplace_back(e.step, e.slot);
        if (e.kind == RecordingEvent::Kind::Lost && !segments.empty() && segments.back().end < 0) {
            segments.back().end = e.step;
            segments.back().lost = true;
        }
        if (e.kind != RecordingEvent::Kind::Course)
            continue;
        if (!segments.empty() && segments.back().end < 0) {
            segments.back().end = e.step;
            segments.back().endsInCourse = true;
            segments.back().endContact = e.contact;
        }
        Segment s;
        s.step = e.step;
        s.ball = e.ball;
        s.speed = e.speed;
        s.end = -1;
        segments.push_back(s);
    }
    if (!segments.empty() && segments.back().end < 0)
        segments.back().end = r.steps;

    // The bricks standing, as the sweep through the segments goes on.
    Game probe(r.table, ReplayOptions(r));
    std::vector<PlayBrick> bricks = probe.bricks();
    std::vector<int> indexOfSlot(SlotCount, -1);
    for (std::size_t i = 0; i < bricks.size(); ++i)
        indexOfSlot[static_cast<std::size_t>(bricks[i].slot)] = static_cast<int>(i);
    std::size_t nextHit = 0;
    const auto standUntil = [&](std::int64_t step) {
        for (; nextHit < hits.size() && hits[nextHit].first <= step; ++nextHit) {
            const int i = indexOfSlot[static_cast<std::size_t>(hits[nextHit].second)];
            if (i >= 0 && bricks[static_cast<std::size_t>(i)].hardness > 0)
                --bricks[static_cast<std::size_t>(i)].hardness;
        }
    };

    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (!Falling(segments[i]) || (i > 0 && Falling(segments[i - 1])))
            continue;
        // A descent: this falling course and those after it off the side
        // walls, to the paddle's line or to a brick.
        std::size_t last = i;
        while (last + 1 < segments.size() && segments[last].endsInCourse &&
               segments[last].endContact == RecordedContact::Wall && Falling(segments[last + 1]))
            ++last;
        const Segment& first = segments[i];
        const Segment& end = segments[last];
        const std::int64_t t0 = first.step;
        const bool turned = i > 0 && segments[i - 1].ball.dy < 0 && segments[i - 1].end == t0;
        const bool arrives =
            end.lost || (end.endsInCourse && end.endContact == RecordedContact::Paddle);
        double path = 0;
        const double land = Landing(end, path);
        std::int64_t arrival = end.end;
        if (end.lost)
            arrival = std::min(end.end, end.step + static_cast<std::int64_t>(std::ceil(
                                                       path * StepsPerSecond / end.speed)));

        // The first move towards where the ball lands.
        const double* firstMove = nullptr;
        if (turned) {
            const double ballX = first.ball.x + GameField::BallSize / 2.0;
            const double heading = track.At(t0).target;
            const double side = land > ballX ? 1 : -1;
            const double from = side > 0 ? std::max(ballX, heading) : std::min(ballX, heading);
            if (side * (land - from) >= TurnGapPx) {
                const std::vector<PaddleSample>& samples = track.Samples();
                auto it = std::upper_bound(
                    samples.begin(), samples.end(), t0,
                    [](std::int64_t s, const PaddleSample& p) { return s < p.step; });
                for (; it != samples.end() && it->step <= end.end; ++it) {
                    if (side * (it->target - from) >= TurnMarginPx) {
                        const double bin = static_cast<double>((it->step + Bin - 1) / Bin * Bin);
                        firstMove = LatestStart(starts, static_cast<double>(t0), bin);
                        // A hand that moves smoothly may need more than
                        // one movement to pass the margin (a later look
                        // starts it again on the way): the first movement
                        // since the turn that was heading past it.
                        for (auto start = std::upper_bound(starts.begin(), starts.end(),
                                                           static_cast<double>(t0));
                             firstMove && start != starts.end() && &*start < firstMove; ++start) {
                            const HandPath towards = FitHandPath(
                                track, *start,
                                static_cast<std::int64_t>(std::floor(*(start + 1))) - 1);
                            if (side * (towards.from + towards.distance - from) >= TurnMarginPx) {
                                firstMove = &*start;
                                break;
                            }
                        }
                        break;
                    }
                }
            }
            if (firstMove) {
                o.turns.push_back(
                    {(*firstMove - static_cast<double>(t0) - 1) / StepsPerSecond, MinuteOf(t0)});
                if (arrives && last == i && *firstMove < static_cast<double>(arrival)) {
                    int corrections = 0;
                    for (auto it = std::upper_bound(starts.begin(), starts.end(), *firstMove);
                         it != starts.end() && *it <= static_cast<double>(arrival); ++it)
                        ++corrections;
                    o.approaches.push_back(
                        {(static_cast<double>(arrival) - *firstMove) / StepsPerSecond, corrections,
                         MinuteOf(t0)});
                }
            }
        }
        if (!arrives)
            continue;
        PlayObservations::Arrival a;
        a.land = land;
        a.half = half;
        a.offset = land - (track.At(arrival).x + half);
        standUntil(end.step);
        const double* lastMove =
            LatestStart(starts, static_cast<double>(t0), static_cast<double>(arrival));
        // Each movement since the turn, and where it took the target: to
        // just before the next one starts, or to the arrival.
        const auto firstAfter =
            std::upper_bound(starts.begin(), starts.end(), static_cast<double>(t0));
        for (auto it = firstAfter; it != starts.end() && *it <= static_cast<double>(arrival);
             ++it) {
            const double until = it + 1 != starts.end() && *(it + 1) <= static_cast<double>(arrival)
                                     ? std::floor(*(it + 1)) - 1
                                     : static_cast<double>(arrival);
            PlayObservations::Arrival::Plan plan;
            plan.target = track.At(static_cast<std::int64_t>(until)).target;
            HandPath movement = FitHandPath(track, *it, static_cast<std::int64_t>(until));
            if (Settled(movement, DecisionSeen)) {
                plan.settled = true;
                plan.target = movement.from + movement.distance;
            } else if (movement.points > 0) {
                plan.from = movement.from;
                plan.seen = movement.seen;
                plan.reach = std::move(movement.reach);
            }
            plan.ahead = (static_cast<double>(arrival) - *it) / StepsPerSecond;
            plan.afterTurn = (*it - static_cast<double>(t0)) / StepsPerSecond;
            plan.first = firstMove && *it == *firstMove;
            a.plans.push_back(plan);
        }
        const int lowest = LowestBrick(bricks, land);
        if (lowest >= 0) {
            a.lowestBottom = bricks[static_cast<std::size_t>(lowest)].box.bottom;
            for (const PlayBrick& b : bricks)
                if (b.hardness > 0 && b.box.bottom == a.lowestBottom)
                    a.lowestCentres.push_back((b.box.left + b.box.right) / 2.0);
        }
        a.sinceLastMove =
            lastMove ? (static_cast<double>(arrival) - *lastMove) / StepsPerSecond : -1;
        a.speed = end.speed;
        a.descentPath = end.speed * static_cast<double>(arrival - t0) / StepsPerSecond;
        a.missed = end.lost;
        a.minute = MinuteOf(arrival);
        o.arrivals.push_back(a);
    }

    // The paddle's speed over each bin in which it moved: capped where it
    // ends the bin short of its target (held within the walls), or moves
    // by what it moved in the bin before.
    double previous = 0;
    std::int64_t previousBin = -2;
    for (const BinMove& m : BinMoves(track, true)) {
        const bool follows =
            m.bin == previousBin + 1 && std::abs(m.by - previous) <= 1e-6 * std::abs(m.by);
        previous = m.by;
        previousBin = m.bin;
        if (std::abs(m.by) <= 0.5)
            continue;
        const PaddleSample& after = track.At(m.bin * Bin);
        const double wanted =
            std::clamp(after.target, half, std::max(half, GameField::Width - half));
        const bool lags = (wanted - (after.x + half)) * m.by > 1;
        o.moves.push_back(
            {std::abs(m.by) * StepsPerSecond / Bin, MinuteOf(m.bin * Bin), lags || follows});
    }
    // The target's movements that tell their time.
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::int64_t until = i + 1 < starts.size()
                                       ? static_cast<std::int64_t>(std::floor(starts[i + 1])) - 1
                                       : r.steps;
        const HandPath path = FitHandPath(track, starts[i], until);
        if (path.points >= 3 && Settled(path, MovementSeen) &&
            std::abs(path.distance) >= MovementLeastPx)
            o.movements.push_back({std::abs(path.distance), path.seconds,
                                   MinuteOf(static_cast<std::int64_t>(starts[i]))});
    }
    return o;
}

namespace {

enum Field {
    Reaction,
    Jitter,
    Look,
    PredictionBase,
    PredictionPerPx,
    HandError,
    AimRange,
    PaddleSpeed,
    MoveSeconds,
    MoveSecondsPerBit,
    FieldCount
};

constexpr const char* FieldNames[FieldCount] = {"reactionSeconds",      "reactionJitterSeconds",
                                                "lookSeconds",          "predictionErrorPx",
                                                "predictionErrorPerPx", "aimErrorPx",
                                                "maxAimOffset",         "paddleSpeed",
                                                "moveSeconds",          "moveSecondsPerBit"};

struct Estimate {
    std::array<double, FieldCount> value{};
    std::array<int, FieldCount> events{};
};

// The observations of some units, pooled.
struct Pool {
    std::vector<double> latencies;
    std::vector<PlayObservations::Approach> approaches;
    std::vector<PlayObservations::Arrival> arrivals;
    std::vector<double> speeds;
    std::vector<double> cappedSpeeds;
    std::vector<PlayObservations::Movement> movements;
};

// The hand's movement time, a + b log2(1 + D / HandTargetPx), by least
// squares over the movements, fitted again without the tenth that fits
// worst; both 0 or more.
std::pair<double, double> FitMovementTime(const std::vector<PlayObservations::Movement>& all) {
    std::vector<std::pair<double, double>> points; // bits, seconds
    for (const auto& m : all)
        points.emplace_back(GameLog2(1 + m.distance / HandTargetPx), m.seconds);
    const auto line = [](const std::vector<std::pair<double, double>>& p) {
        double n = 0, x = 0, y = 0, xx = 0, xy = 0;
        for (const auto& [bits, seconds] : p) {
            n += 1;
            x += bits;
            y += seconds;
            xx += bits * bits;
            xy += bits * seconds;
        }
        if (n == 0)
            return std::pair{0.0, 0.0};
        const double d = n * xx - x * x;
        double b = d > 1e-12 ? (n * xy - x * y) / d : 0;
        double a = (y - b * x) / n;
        if (b < 0) {
            b = 0;
            a = y / n;
        }
        if (a < 0) {
            a = 0;
            b = xx > 0 ? xy / xx : 0;
        }
        return std::pair{a, b};
    };
    auto [a, b] = line(points);
    if (points.size() >= 10) {
        std::vector<double> misses;
        for (const auto& [bits, seconds] : points)
            misses.push_back(std::abs(seconds - a - b * bits));
        const double worst = Quantile(misses, 0.9);
        std::vector<std::pair<double, double>> kept;
        for (const auto& p : points)
            if (std::abs(p.second - a - b * p.first) <= worst)
                kept.push_back(p);
        std::tie(a, b) = line(kept);
    }
    // Quicker than a 60th of a second for 100 px: a jump.
    if (a + b * GameLog2(1 + 100 / HandTargetPx) < 1.0 / 60)
        return {0, 0};
    return {a, b};
}

// Where a movement cut short was heading, for a hand of movement time
// a + b log2(1 + D / HandTargetPx): the distance whose time the grid's
// times cross; false when too little of it was seen.
bool Heading(const PlayObservations::Arrival::Plan& plan, double a, double b, double& target) {
    if (plan.reach.size() != static_cast<std::size_t>(HandGridSize))
        return false;
    const auto gap = [&](int k) {
        const double d = plan.reach[static_cast<std::size_t>(k)];
        return HandGridSeconds(k) - (a + b * GameLog2(1 + std::abs(d) / HandTargetPx));
    };
    double previous = gap(0);
    if (previous >= 0)
        return false; // a jump would have been settled
    for (int k = 1; k < HandGridSize; ++k) {
        const double now = gap(k);
        if (now < 0) {
            previous = now;
            continue;
        }
        const double share = previous / (previous - now);
        const double seconds =
            HandGridSeconds(k - 1) + share * (HandGridSeconds(k) - HandGridSeconds(k - 1));
        if (plan.seen < DecisionLeastSeen * seconds)
            return false;
        const double d0 = plan.reach[static_cast<std::size_t>(k - 1)];
        const double d1 = plan.reach[static_cast<std::size_t>(k)];
        target = plan.from + d0 + share * (d1 - d0);
        return true;
    }
    return false;
}

double QuantileOf(std::vector<double> v, double q) {
    return v.empty() ? 0 : Quantile(std::move(v), q);
}

// Where the person means the paddle's centre to be for the ball to land on
// it, with the aim range given.
double Meant(const PlayObservations::Arrival& a, double aimDegrees, double aimRange) {
    return a.land -
           std::clamp(aimDegrees / GameField::MaxAngleDegrees, -aimRange, aimRange) * a.half;
}

// The angle from straight up from a ball centred at x on the paddle's line
// to the underside of the brick nearest across to `from` of the lowest ones
// (as AngleToBrick measures it); 0 when none stands.
double AimDegrees(const PlayObservations::Arrival& a, double from, double x) {
    if (a.lowestCentres.empty())
        return 0;
    double centre = a.lowestCentres.front();
    for (const double c : a.lowestCentres)
        if (std::abs(c - from) < std::abs(centre - from))
            centre = c;
    const double top = a.lowestBottom + GameField::BallSize / 2.0;
    return GameAtanDegrees((centre - x) / (PaddleLineY - top));
}

double Clamped(const PlayObservations::Arrival& a, double meant) {
    return std::clamp(meant, a.half, GameField::Width - a.half);
}

// The minimum of f over a simplex of n points in dimension n - 1
// (Nelder and Mead), from the start and the steps given.
template <std::size_t N, typename F>
std::array<double, N> Minimize(F f, std::array<double, N> start, std::array<double, N> step) {
    std::array<std::array<double, N>, N + 1> p;
    std::array<double, N + 1> y;
    for (std::size_t i = 0; i <= N; ++i) {
        p[i] = start;
        if (i > 0)
            p[i][i - 1] += step[i - 1];
        y[i] = f(p[i]);
    }
    for (int iteration = 0; iteration < 300; ++iteration) {
        std::array<std::size_t, N + 1> order;
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return y[a] < y[b]; });
        const std::size_t best = order[0], worst = order[N], second = order[N - 1];
        if (std::abs(y[worst] - y[best]) <= 1e-7 * (std::abs(y[best]) + 1))
            break;
        std::array<double, N> centre{};
        for (std::size_t i = 0; i <= N; ++i)
            if (i != worst)
                for (std::size_t d = 0; d < N; ++d)
                    centre[d] += p[i][d] / N;
        const auto along = [&](double t) {
            std::array<double, N> q;
            for (std::size_t d = 0; d < N; ++d)
                q[d] = centre[d] + t * (p[worst][d] - centre[d]);
            return q;
        };
        const std::array<double, N> reflected = along(-1);
        const double yr = f(reflected);
        if (yr < y[best]) {
            const std::array<double, N> expanded = along(-2);
            const double ye = f(expanded);
            p[worst] = ye < yr ? expanded : reflected;
            y[worst] = std::min(ye, yr);
        } else if (yr < y[second]) {
            p[worst] = reflected;
            y[worst] = yr;
        } else {
            const std::array<double, N> contracted = along(0.5);
            const double yc = f(contracted);
            if (yc < y[worst]) {
                p[worst] = contracted;
                y[worst] = yc;
            } else {
                for (std::size_t i = 0; i <= N; ++i) {
                    if (i == best)
                        continue;
                    for (std::size_t d = 0; d < N; ++d)
                        p[i][d] = p[best][d] + 0.5 * (p[i][d] - p[best][d]);
                    y[i] = f(p[i]);
                }
            }
        }
    }
    return p[static_cast<std::size_t>(std::min_element(y.begin(), y.end()) - y.begin())];
}

// From `near`, an estimate of the same player, the search for the errors
// starts close to its end.
Estimate EstimateAll(const Pool& pool, const Estimate* near = nullptr) {
    Estimate e;
    // Reaction: for r + U(0, j), the p-quantile is r + p j.
    e.events[Reaction] = e.events[Jitter] = static_cast<int>(pool.latencies.size());
    if (!pool.latencies.empty()) {
        // The 20 % and 80 % quantiles: a first move that came from a look
        // before the turn, or one that fell short and left it to the next
        // look, lies beyond them.
        const double q20 = QuantileOf(pool.latencies, 0.2);
        const double q80 = QuantileOf(pool.latencies, 0.8);
        e.value[Jitter] = std::max(0.0, (q80 - q20) / 0.6);
        e.value[Reaction] = std::max(0.0, q20 - 0.2 * e.value[Jitter]);
    }
    // Look: the time after the first move over the corrections in it. The
    // looks keep their pace from the first move on, so an approach of s
    // seconds holds s / look - 1/2 of them on average: the last one that
    // would fall after the arrival is missing.
    double seconds = 0;
    int corrections = 0;
    for (const auto& a : pool.approaches) {
        seconds += a.seconds;
        corrections += a.corrections;
    }
    e.events[Look] = corrections;
    if (corrections > 0)
        e.value[Look] = seconds / (corrections + 0.5 * static_cast<double>(pool.approaches.size()));

    // The decisions seen on the ball's way down: the first move towards its
    // landing, and every later one that no look from before the turn can
    // have made.
    struct Decision {
        const PlayObservations::Arrival* arrival;
        double target;
        double ahead;
        double aimDegrees;
    };
    // The hand's movement time.
    e.events[MoveSeconds] = e.events[MoveSecondsPerBit] = static_cast<int>(pool.movements.size());
    const auto [moveA, moveB] = FitMovementTime(pool.movements);
    e.value[MoveSeconds] = moveA;
    e.value[MoveSecondsPerBit] = moveB;
    const bool jumps = moveA == 0 && moveB == 0;

    std::vector<Decision> decisions;
    const double fresh = e.value[Reaction] + e.value[Jitter];
    for (const auto& a : pool.arrivals) {
        // The brick is chosen by the first decision after the turn.
        std::optional<double> chooser;
        for (const auto& plan : a.plans) {
            if (!plan.first && plan.afterTurn < fresh)
                continue;
            // Where the movement was heading: a paddle still on its way is
            // not where the person meant it.
            double target = plan.target;
            // A movement cut short by the next chooses the brick (the first
            // whose end can be drawn out of what was seen of it), but tells
            // the errors too roughly: that end errs by a share of its
            // distance, most for the early decisions on long paths, where it
            // would be taken for the prediction's error per px.
            if (!plan.settled && !jumps) {
                if (!chooser && Heading(plan, moveA, moveB, target))
                    chooser = target;
                continue;
            }
            if (!chooser)
                chooser = target;
            decisions.push_back({&a, target, plan.ahead, AimDegrees(a, *chooser, target)});
        }
        // And where the paddle is when the ball arrives: the decision of the
        // last look that reached it, whether or not its movement showed (a
        // correction of a few px by a smooth hand is too slow to tell from
        // a paddle at rest, and those carry the errors of the last looks).
        // That look came half a look interval, on average, before the
        // reaction time that ends before the arrival.
        const double paddle = a.land - a.offset;
        decisions.push_back(
            {&a, paddle, e.value[Look] / 2, AimDegrees(a, chooser.value_or(a.land), paddle)});
    }

    // Aim range: least squares of where the decisions meant the ball to be
    // taken, over a grid of ranges, the best refined between its neighbours.
    const auto squares = [&](double range) {
        double sum = 0;
        for (const Decision& d : decisions) {
            const double miss =
                d.target - Clamped(*d.arrival, Meant(*d.arrival, d.aimDegrees, range));
            sum += miss * miss;
        }
        return sum;
    };
    double range = 0, least = squares(0);
    for (int k = 1; k <= 100; ++k) {
        const double s = squares(k / 100.0);
        if (s < least) {
            least = s;
            range = k / 100.0;
        }
    }
    for (double d = 0.005; d > 1e-4; d /= 2)
        for (const double c : {range - d, range + d})
            if (c >= 0 && c <= 1 && squares(c) < least) {
                least = squares(c);
                range = c;
            }
    e.value[AimRange] = range;
    // Only steep aims tell the range: below it any range fits.
    for (const Decision& d : decisions)
        e.events[AimRange] += std::abs(d.aimDegrees) / GameField::MaxAngleDegrees > SteepAim;

    // The errors: the rest of each decision, by maximum likelihood.
    e.events[PredictionBase] = e.events[PredictionPerPx] = e.events[HandError] =
        static_cast<int>(decisions.size());
    if (!decisions.empty()) {
        // Each decision's target against where the person meant the
        // paddle: believed landing less the aim offset, held within the
        // walls, plus the hand's error. Near a wall the wall may hold back
        // part of the prediction's error, so its mean and spread there are
        // taken over the triangular error (at 16 points).
        struct Rest {
            double target;
            double meant;      // unheld
            double low, high;  // where the paddle's centre can be
            double scaledPath; // px of path from the look, times speed / 300
        };
        std::vector<Rest> rests;
        const double behind = e.value[Reaction] + e.value[Jitter] / 2;
        double total = 0;
        for (const Decision& d : decisions) {
            const PlayObservations::Arrival& a = *d.arrival;
            const double meant = Meant(a, d.aimDegrees, range);
            const double path = std::min(a.speed * (d.ahead + behind), a.descentPath);
            rests.push_back({d.target, meant, a.half, GameField::Width - a.half,
                             path * a.speed / PlayerReferenceSpeed});
            const double error = d.target - Clamped(a, meant);
            total += error * error;
        }
        constexpr int Points = 16;
        const auto held = [](const Rest& r, double bound, double& mean, double& variance) {
            if (r.meant - bound >= r.low && r.meant + bound <= r.high) {
                mean = r.meant;
                variance = bound * bound / 6;
                return;
            }
            double sum = 0, sumOfSquares = 0, weights = 0;
            for (int k = 0; k < Points; ++k) {
                const double t = -1 + (2 * k + 1.0) / Points;
                const double w = 1 - std::abs(t);
                const double x = std::clamp(r.meant + bound * t, r.low, r.high);
                sum += w * x;
                sumOfSquares += w * x * x;
                weights += w;
            }
            mean = sum / weights;
            variance = std::max(sumOfSquares / weights - mean * mean, 0.0);
        };
        // Parameters as square roots, so that they stay 0 or more.
        const auto cost = [&](const std::array<double, 3>& q) {
            const double base = q[0] * q[0], perPx = q[1] * q[1], hand = q[2] * q[2];
            double sum = 0;
            for (const Rest& r : rests) {
                double mean = 0, variance = 0;
                held(r, base + perPx * r.scaledPath, mean, variance);
                variance = std::max(variance + hand * hand / 6, 1e-4);
                const double error = r.target - mean;
                sum += FitLog(variance) + error * error / variance;
            }
            return sum;
        };
        const double spread = std::sqrt(6 * total / static_cast<double>(rests.size()));
        const double start = std::sqrt(spread / 3);
        const std::array<double, 3> best =
            near ? Minimize<3>(cost,
                               {std::sqrt(near->value[PredictionBase]),
                                std::sqrt(near->value[PredictionPerPx]),
                                std::sqrt(near->value[HandError])},
                               {0.3, 0.05, 0.3})
                 : Minimize<3>(cost, {start, 0.3, start}, {start + 0.5, 0.2, start + 0.5});
        e.value[PredictionBase] = best[0] * best[0];
        e.value[PredictionPerPx] = best[1] * best[1];
        e.value[HandError] = best[2] * best[2];
    }

    // The top speed shows where the paddle is capped; never capped, it has
    // none of its own.
    e.events[PaddleSpeed] = static_cast<int>(pool.speeds.size());
    e.value[PaddleSpeed] = static_cast<int>(pool.cappedSpeeds.size()) >= CappedNeeded
                               ? QuantileOf(pool.cappedSpeeds, 0.95)
                               : std::numeric_limits<double>::infinity();
    return e;
}

void Add(Pool& to, const Pool& from) {
    to.latencies.insert(to.latencies.end(), from.latencies.begin(), from.latencies.end());
    to.approaches.insert(to.approaches.end(), from.approaches.begin(), from.approaches.end());
    to.arrivals.insert(to.arrivals.end(), from.arrivals.begin(), from.arrivals.end());
    to.speeds.insert(to.speeds.end(), from.speeds.begin(), from.speeds.end());
    to.cappedSpeeds.insert(to.cappedSpeeds.end(), from.cappedSpeeds.begin(),
                           from.cappedSpeeds.end());
    to.movements.insert(to.movements.end(), from.movements.begin(), from.movements.end());
}

// The units the bootstrap resamples: the games, or with fewer than ten of
// them, their minutes.
std::vector<Pool> Units(const std::vector<PlayObservations>& games) {
    const bool byMinute = games.size() < 10;
    std::vector<Pool> units;
    for (const PlayObservations& g : games) {
        std::vector<Pool> minutes;
        const auto unit = [&](int minute) -> Pool& {
            const std::size_t m = byMinute ? static_cast<std::size_t>(std::max(minute, 0)) : 0;
            if (minutes.size() <= m)
                minutes.resize(m + 1);
            return minutes[m];
        };
        for (const auto& t : g.turns)
            unit(t.minute).latencies.push_back(t.latency);
        for (const auto& a : g.approaches)
            unit(a.minute).approaches.push_back(a);
        for (const auto& a : g.arrivals)
            unit(a.minute).arrivals.push_back(a);
        for (const auto& m : g.moves) {
            unit(m.minute).speeds.push_back(m.speed);
            if (m.capped)
                unit(m.minute).cappedSpeeds.push_back(m.speed);
        }
        for (const auto& m : g.movements)
            unit(m.minute).movements.push_back(m);
        for (Pool& p : minutes)
            units.push_back(std::move(p));
    }
    return units;
}

} // namespace

PlayerFit FitPlayer(const std::vector<PlayObservations>& games, const FitOptions& options) {
    PlayerFit fit;
    fit.games = static_cast<int>(games.size());
    for (const PlayObservations& g : games)
        fit.minutes += g.playedSeconds / 60;

    const std::vector<Pool> units = Units(games);
    Pool all;
    for (const Pool& u : units)
        Add(all, u);
    const Estimate whole = EstimateAll(all);

    std::vector<std::array<double, FieldCount>> resampled;
    SplitMix64 random(options.seed);
    for (int b = 0; b < options.resamples && !units.empty(); ++b) {
        Pool pool;
        for (std::size_t k = 0; k < units.size(); ++k)
            Add(pool, units[static_cast<std::size_t>(random.next() % units.size())]);
        resampled.push_back(EstimateAll(pool, &whole).value);
    }

    const PlayerParameters casual = CasualParameters;
    const std::array<double, FieldCount> casualValues = {
        casual.reactionSeconds,   casual.reactionJitterSeconds, casual.lookSeconds,
        casual.predictionErrorPx, casual.predictionErrorPerPx,  casual.aimErrorPx,
        casual.maxAimOffset,      casual.paddleSpeed,           casual.moveSeconds,
        casual.moveSecondsPerBit};
    const std::array<int, FieldCount> needed = {
        TurnsNeeded,     TurnsNeeded, CorrectionsNeeded, DecisionsNeeded, DecisionsNeeded,
        DecisionsNeeded, AimsNeeded,  MovesNeeded,       MovementsNeeded, MovementsNeeded};
    const std::array<const char*, FieldCount> names = {
        "turns of the ball with a move towards its landing",
        "turns of the ball with a move towards its landing",
        "corrections of the paddle on its way",
        "decisions seen on the ball's way down",
        "decisions seen on the ball's way down",
        "decisions seen on the ball's way down",
        "decisions that aim steeper than 21 degrees",
        "60ths of a second in which the paddle moved",
        "movements of the paddle's target seen far enough to time them",
        "movements of the paddle's target seen far enough to time them"};
    // The ranges the player's parameters take (PlayerProblem).
    const std::array<double, FieldCount> highest = {
        10, 10, 10, 1000, 10, 1000, 1, std::numeric_limits<double>::infinity(), 10, 10};
    const std::array<double, FieldCount> lowest = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
    std::array<double, FieldCount> values{};
    for (std::size_t f = 0; f < FieldCount; ++f) {
        FittedParameter p;
        p.field = FieldNames[f];
        p.events = whole.events[f];
        p.needed = needed[f];
        p.eventsName = names[f];
        p.enough = p.events >= p.needed;
        p.value = p.enough ? std::clamp(whole.value[f], lowest[f], highest[f]) : casualValues[f];
        p.low = p.high = p.value;
        if (p.enough && !resampled.empty()) {
            std::vector<double> v;
            for (const auto& r : resampled)
                v.push_back(std::clamp(r[f], lowest[f], highest[f]));
            // Nearest ranks: a top speed may be unlimited in some resamples.
            std::sort(v.begin(), v.end());
            const auto rank = [&v](double q) {
                return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
            };
            p.low = std::min(rank(0.05), p.value);
            p.high = std::max(rank(0.95), p.value);
        }
        values[f] = p.value;
        fit.parameters.push_back(std::move(p));
    }
    PlayerParameters& player = fit.player;
    player.model = PlayerModel::Person;
    player.reactionSeconds = values[Reaction];
    player.reactionJitterSeconds = values[Jitter];
    player.lookSeconds = values[Look];
    player.predictionErrorPx = values[PredictionBase];
    player.predictionErrorPerPx = values[PredictionPerPx];
    player.aimErrorPx = values[HandError];
    player.maxAimOffset = values[AimRange];
    player.paddleSpeed = values[PaddleSpeed];
    player.moveSeconds = values[MoveSeconds];
    player.moveSecondsPerBit = values[MoveSecondsPerBit];
    return fit;
}

} // namespace dovrane
