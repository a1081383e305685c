/*
 * Drives the paddle for both models of play. A chaser re-aims on each paddle contact. A person
 * looks at the ball, predicts where it meets the paddle's line and picks a brick to aim for. It
 * then queues the decision in a ring of plans that takes effect a reaction time later, after which
 * a minimum-jerk hand may carry the target there. Random draws come only from the caller's
 * generator, in a fixed order.
 */
#include "Player.h"

#include "GameMath.h"

#include <algorithm>
#include <cmath>

namespace dovrane {

namespace {

constexpr double HalfBall = GameField::BallSize / 2.0;
// The ball's centre runs between these across the field.
constexpr double CentreMinX = HalfBall;
constexpr double CentreMaxX = GameField::Width - HalfBall;

std::int64_t Steps(double seconds) {
    // Rounds to the nearest whole step, halves up.
    return static_cast<std::int64_t>(std::floor(seconds * GameField::StepsPerSecond + 0.5));
}

// False for not a number, which fails both comparisons.
bool Within(double v, double lo, double hi) {
    return v >= lo && v <= hi;
}

// Triangular over (-1, 1), most often near 0.
double Triangular(SplitMix64& random) {
    return random.uniform(0, 1) + random.uniform(0, 1) - 1;
}

} // namespace

double MinimumJerk(double u) {
    // !(u > 0) sends not a number, as well as negative shares, to 0. At u = 0.5: 0.125 * (10 + 0.5
    // * (-15 + 3)) = 0.5.
    if (!(u > 0))
        return 0;
    if (u >= 1)
        return 1;
    return u * u * u * (10 + u * (-15 + 6 * u));
}

double HandSeconds(const PlayerParameters& p, double distance) {
    // Both zero skips the logarithm. E.g. moveSeconds 0.1 and moveSecondsPerBit 0.1 over 30 px:
    // 0.1 + 0.1 * log2(1 + 30 / 10) = 0.3 s.
    if (p.moveSeconds == 0 && p.moveSecondsPerBit == 0)
        return 0;
    return p.moveSeconds + p.moveSecondsPerBit * GameLog2(1 + std::abs(distance) / HandTargetPx);
}

double FoldAcrossField(double raw) {
    constexpr double span = CentreMaxX - CentreMinX;
    const double u = raw - CentreMinX;
    // The period is twice the span: to one wall and back. With span S, raw = CentreMaxX + 10 gives
    // m = S + 10, folded to S - 10 (CentreMaxX - 10); raw = CentreMinX - 10 gives m = 2S - 10,
    // folded to 10 (CentreMinX + 10).
    double m = u - 2 * span * std::floor(u / (2 * span));
    if (m > span)
        m = 2 * span - m;
    return CentreMinX + std::clamp(m, 0.0, span);
}

int LowestBrick(const std::vector<PlayBrick>& bricks, double x) {
    int best = -1;
    int bestBottom = 0;
    double bestDistance = 0;
    for (std::size_t i = 0; i < bricks.size(); ++i) {
        const PlayBrick& b = bricks[i];
        if (b.hardness == 0)
            continue;
        const double distance = std::abs((b.box.left + b.box.right) / 2.0 - x);
        // Hardness 0 is skipped above as not standing. A larger bottom is lower on the field, and
        // the strict < keeps the earlier slot when distances tie.
        if (best < 0 || b.box.bottom > bestBottom ||
            (b.box.bottom == bestBottom && distance < bestDistance)) {
            best = static_cast<int>(i);
            bestBottom = b.box.bottom;
            bestDistance = distance;
        }
    }
    return best;
}

double AngleToBrick(const PlayBrick& brick, double x) {
    const double tx = (brick.box.left + brick.box.right) / 2.0;
    const double ty = brick.box.bottom + HalfBall;
    // The ball's centre where its top meets the brick's bottom middle; across over up, both
    // measured from the paddle's line, is the tangent of the angle.
    return GameAtanDegrees((tx - x) / (PaddleLineY - ty));
}

std::string PlayerProblem(const PlayerParameters& p) {
    constexpr double MaxSeconds = 10, MaxPx = 1000;
    if (p.model != PlayerModel::Chaser && p.model != PlayerModel::Person)
        return "the model of play must be a chaser or a person";
    if (!Within(p.reactionSeconds, 0, MaxSeconds) ||
        !Within(p.reactionJitterSeconds, 0, MaxSeconds))
        return "the reaction time and its spread must be from 0 to 10 seconds";
    if (!Within(p.lookSeconds, 0, MaxSeconds))
        return "the time between looks must be from 0 to 10 seconds";
    if (!Within(p.predictionErrorPx, 0, MaxPx) || !Within(p.predictionErrorPerPx, 0, 10))
        return "the prediction error must be from 0 to 1000 px plus 0 to 10 px per px of path";
    if (!Within(p.aimErrorPx, 0, MaxPx))
        return "the hand's error must be from 0 to 1000 px";
    if (!Within(p.maxAimOffset, 0, 1))
        return "the aim offset must be from 0 to 1 of the paddle's half width";
    if (!Within(p.aimRangePx, 0, GameField::Width))
        return "the aim range must be from 0 to 360 px";
    if (!(p.paddleSpeed >= 1))
        return "the paddle speed must be at least 1 px/s (or without limit)";
    if (!Within(p.moveSeconds, 0, MaxSeconds) || !Within(p.moveSecondsPerBit, 0, MaxSeconds))
        return "the hand's movement time must be from 0 to 10 seconds plus 0 to 10 seconds per "
               "bit";
    return {};
}

Player::Player(const PlayerParameters& parameters, const GameView& game, SplitMix64& random)
    : parameters_(parameters), target_(game.paddleX + game.paddleWidth / 2),
      paddleHits_(game.paddleHits), handFrom_(target_), handTo_(target_) {
    if (parameters_.model == PlayerModel::Chaser)
        aim_ = random.uniform(-parameters_.aimRangePx, parameters_.aimRangePx);
}

PlayerMove Player::move(const GameView& game, SplitMix64& random) {
    // Plans, looks and hand movements are all timed in these ticks.
    ++tick_;
    if (parameters_.model == PlayerModel::Chaser)
        return moveChaser(game, random);

    const GameBall& ball = game.ball;
    PlayerMove m;
    if (ball.waiting) {
        // A waiting ball empties the plan queue and its floor on plan times, and puts the hand at
        // rest at the paddle's centre, so the next course starts fresh.
        planCount_ = 0;
        lastPlanAt_ = 0;
        seenWaiting_ = true;
        target_ = game.paddleX + game.paddleWidth / 2;
        handFrom_ = handTo_ = target_;
        handTicks_ = 0;
        m.paddleTarget = target_;
        m.launch = true;
        m.launchDegrees = launchAngle(game, random);
        return m;
    }
    // Leaving the wait counts as a new course even if the direction matches the last one seen; a
    // new course also picks its brick afresh.
    const bool newCourse = seenWaiting_ || ball.dx != seenDx_ || ball.dy != seenDy_;
    if (newCourse) {
        seenWaiting_ = false;
        seenDx_ = ball.dx;
        seenDy_ = ball.dy;
        aimBrick_ = -1;
    }
    if (newCourse || tick_ >= nextLook_) {
        look(game, random);
        // At least one step ahead, so lookSeconds 0 means a look every step.
        nextLook_ = tick_ + std::max<std::int64_t>(Steps(parameters_.lookSeconds), 1);
    }
    // Applies each due plan in order; the last of them sets the target.
    while (planCount_ > 0 && plans_[firstPlan_].at <= tick_) {
        target_ = plans_[firstPlan_].target;
        firstPlan_ = (firstPlan_ + 1) % MaxPlans;
        --planCount_;
    }
    if (parameters_.moveSeconds == 0 && parameters_.moveSecondsPerBit == 0) {
        m.paddleTarget = target_;
        return m;
    }
    if (target_ != handTo_) { // a new movement, from where the hand is, at rest
        handFrom_ = handAt();
        handTo_ = target_;
        handStart_ = tick_;
        // Under half a pixel the hand is there already.
        handTicks_ =
            std::abs(handTo_ - handFrom_) < 0.5
                ? 0
                : HandSeconds(parameters_, handTo_ - handFrom_) * GameField::StepsPerSecond;
    }
    m.paddleTarget = handAt();
    return m;
}

double Player::handAt() const {
    if (!(handTicks_ > 0))
        return handTo_;
    // Past the movement's end u exceeds 1, and MinimumJerk holds the hand at handTo_.
    const double u = static_cast<double>(tick_ - handStart_) / handTicks_;
    return handFrom_ + (handTo_ - handFrom_) * MinimumJerk(u);
}

PlayerMove Player::moveChaser(const GameView& game, SplitMix64& random) {
    if (game.paddleHits != paddleHits_) {
        paddleHits_ = game.paddleHits;
        aim_ = random.uniform(-parameters_.aimRangePx, parameters_.aimRangePx);
    }
    PlayerMove m;
    m.paddleTarget = game.ball.x + HalfBall - aim_;
    m.launch = game.ball.waiting;
    return m;
}

void Player::look(const GameView& game, SplitMix64& random) {
    const GameBall& ball = game.ball;
    const double cx = ball.x + HalfBall, cy = ball.y + HalfBall;
    // dy <= 0 is a ball going up, as y grows towards the paddle.
    if (ball.dy <= 0 || cy >= PaddleLineY) {
        // On its way up (or already past the paddle's line): towards it.
        schedule(cx, random);
        return;
    }
    const PlayerParameters& p = parameters_;
    // path scales the course to the paddle's line: cx + dx * path is where the centre would cross
    // it on an open field.
    const double path = (PaddleLineY - cy) / ball.dy;
    const double land = FoldAcrossField(cx + ball.dx * path);
    const double bound =
        p.predictionErrorPx + p.predictionErrorPerPx * path * game.ballSpeed / PlayerReferenceSpeed;
    const double believed = land + bound * Triangular(random);

    const double half = game.paddleWidth / 2;
    double offset = 0; // of the ball's centre from the paddle's, as meant
    // The brick chosen on this course is kept while it stands and is re-picked once it falls.
    if (aimBrick_ < 0 || game.bricks[static_cast<std::size_t>(aimBrick_)].hardness == 0)
        aimBrick_ = LowestBrick(game.bricks, believed);
    if (aimBrick_ >= 0) {
        const double degrees =
            AngleToBrick(game.bricks[static_cast<std::size_t>(aimBrick_)], believed);
        // A positive angle gives a positive offset, which puts the paddle's centre left of the
        // landing point, so the ball lands right of the paddle's middle.
        offset = std::clamp(degrees / GameField::MaxAngleDegrees, -p.maxAimOffset, p.maxAimOffset) *
                 half;
    }
    // Where the paddle can be: near a wall the ball lands nearer its middle.
    const double centre = std::clamp(believed - offset, half, GameField::Width - half);
    schedule(centre + p.aimErrorPx * Triangular(random), random);
}

double Player::launchAngle(const GameView& game, SplitMix64& random) {
    const PlayerParameters& p = parameters_;
    const double x = game.paddleX + game.paddleWidth / 2;
    const int brick = LowestBrick(game.bricks, x);
    const double limit = p.maxAimOffset * GameField::MaxAngleDegrees;
    double degrees = 0;
    if (brick >= 0)
        degrees = std::clamp(AngleToBrick(game.bricks[static_cast<std::size_t>(brick)], x), -limit,
                             limit);
    // The hand's error, turned into degrees as the paddle rule turns an
    // offset on the paddle.
    const double error =
        p.aimErrorPx * Triangular(random) / (game.paddleWidth / 2) * GameField::MaxAngleDegrees;
    return degrees + error;
}

void Player::schedule(double target, SplitMix64& random) {
    const PlayerParameters& p = parameters_;
    const double reaction = p.reactionSeconds + random.uniform(0, p.reactionJitterSeconds);
    // Never earlier than the last plan, so the queue stays sorted by tick and a quick reaction
    // cannot overtake an earlier decision.
    const std::int64_t at = std::max(tick_ + Steps(reaction), lastPlanAt_);
    lastPlanAt_ = at;
    if (planCount_ == MaxPlans) { // the oldest decision is forgotten
        firstPlan_ = (firstPlan_ + 1) % MaxPlans;
        --planCount_;
    }
    plans_[(firstPlan_ + planCount_) % MaxPlans] = {at, target};
    ++planCount_;
}

} // namespace dovrane
