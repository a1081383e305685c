#include "Player.h"

#include "GameMath.h"
#include "GameState.h"
#include "Names.h"

#include <algorithm>
#include <cmath>

namespace dovrane {

namespace {

constexpr double HalfBall = GameState::BallSize / 2.0;
// Where the ball's centre is when the ball touches the paddle's top.
constexpr double PaddleLineY = GameState::PaddleTop - HalfBall;
// The ball's centre runs between these across the field.
constexpr double CentreMinX = HalfBall;
constexpr double CentreMaxX = GameState::FieldWidth - HalfBall;

std::int64_t Steps(double seconds) {
    return static_cast<std::int64_t>(std::floor(seconds * GameState::StepsPerSecond + 0.5));
}

// Triangular over (-1, 1), most often near 0.
double Triangular(SplitMix64& random) {
    return random.uniform(0, 1) + random.uniform(0, 1) - 1;
}

// Where a centre moving freely reaches x = raw, bounced between the walls.
double Fold(double raw) {
    constexpr double span = CentreMaxX - CentreMinX;
    const double u = raw - CentreMinX;
    double m = u - 2 * span * std::floor(u / (2 * span));
    if (m > span)
        m = 2 * span - m;
    return CentreMinX + std::clamp(m, 0.0, span);
}

const PlayerParameters* ParametersOf(PlayerKind kind) {
    switch (kind) {
    case PlayerKind::Expert:
        return &ExpertParameters;
    case PlayerKind::Casual:
        return &CasualParameters;
    case PlayerKind::Random:
        break;
    }
    return nullptr;
}

// The brick to aim at from a ball centred at x: the lowest one standing, of
// equally low ones the nearest across (the lowest in slot order on a tie).
// -1 when none stands.
int AimBrick(const GameState& game, double x) {
    int best = -1;
    int bestBottom = 0;
    double bestDistance = 0;
    const auto& bricks = game.bricks();
    for (std::size_t i = 0; i < bricks.size(); ++i) {
        const PlayBrick& b = bricks[i];
        if (b.hardness == 0)
            continue;
        const double distance = std::abs((b.box.left + b.box.right) / 2.0 - x);
        if (best < 0 || b.box.bottom > bestBottom ||
            (b.box.bottom == bestBottom && distance < bestDistance)) {
            best = static_cast<int>(i);
            bestBottom = b.box.bottom;
            bestDistance = distance;
        }
    }
    return best;
}

// The angle from straight up (degrees) of the way from a ball centred at
// (x, PaddleLineY) to the underside of the brick, where the ball's top
// touches its bottom face in the middle.
double AngleTo(const PlayBrick& brick, double x) {
    const double tx = (brick.box.left + brick.box.right) / 2.0;
    const double ty = brick.box.bottom + HalfBall;
    return GameAtanDegrees((tx - x) / (PaddleLineY - ty));
}

} // namespace

const char* PlayerName(PlayerKind kind) {
    switch (kind) {
    case PlayerKind::Random:
        return "random";
    case PlayerKind::Expert:
        return "expert";
    case PlayerKind::Casual:
        return "casual";
    }
    return "";
}

std::optional<PlayerKind> PlayerFromName(std::string_view name) {
    return FromName(name, {PlayerKind::Random, PlayerKind::Expert, PlayerKind::Casual}, PlayerName);
}

Player::Player(PlayerKind kind, const GameState& game, SplitMix64& random)
    : kind_(kind), parameters_(ParametersOf(kind)),
      target_(game.paddleX() + game.paddleWidth() / 2), paddleHits_(game.stats().paddleHits) {
    if (kind_ == PlayerKind::Random)
        aim_ = random.uniform(-RandomAimRange, RandomAimRange);
}

PlayerMove Player::move(const GameState& game, SplitMix64& random) {
    ++tick_;
    if (kind_ == PlayerKind::Random)
        return moveRandom(game, random);

    const GameState::Ball& ball = game.ball();
    PlayerMove m;
    if (ball.waiting) {
        planCount_ = 0;
        lastPlanAt_ = 0;
        seenWaiting_ = true;
        target_ = game.paddleX() + game.paddleWidth() / 2;
        m.paddleTarget = target_;
        m.launch = true;
        m.launchDegrees = launchAngle(game, random);
        return m;
    }
    const bool newCourse = seenWaiting_ || ball.dx != seenDx_ || ball.dy != seenDy_;
    if (newCourse) {
        seenWaiting_ = false;
        seenDx_ = ball.dx;
        seenDy_ = ball.dy;
        aimBrick_ = -1;
    }
    if (newCourse || tick_ >= nextLook_) {
        look(game, random);
        nextLook_ = tick_ + std::max<std::int64_t>(Steps(parameters_->lookSeconds), 1);
    }
    while (planCount_ > 0 && plans_[firstPlan_].at <= tick_) {
        target_ = plans_[firstPlan_].target;
        firstPlan_ = (firstPlan_ + 1) % MaxPlans;
        --planCount_;
    }
    m.paddleTarget = target_;
    return m;
}

PlayerMove Player::moveRandom(const GameState& game, SplitMix64& random) {
    if (game.stats().paddleHits != paddleHits_) {
        paddleHits_ = game.stats().paddleHits;
        aim_ = random.uniform(-RandomAimRange, RandomAimRange);
    }
    PlayerMove m;
    m.paddleTarget = game.ball().x + HalfBall - aim_;
    m.launch = game.ball().waiting;
    return m;
}

void Player::look(const GameState& game, SplitMix64& random) {
    const GameState::Ball& ball = game.ball();
    const double cx = ball.x + HalfBall, cy = ball.y + HalfBall;
    if (ball.dy <= 0 || cy >= PaddleLineY) {
        // On its way up (or already past the paddle's line): towards it.
        schedule(cx, random);
        return;
    }
    const PlayerParameters& p = *parameters_;
    const double path = (PaddleLineY - cy) / ball.dy;
    const double land = Fold(cx + ball.dx * path);
    const double bound = p.predictionErrorPx +
                         p.predictionErrorPerPx * path * game.ballSpeed() / PlayerReferenceSpeed;
    const double believed = land + bound * Triangular(random);

    const double half = game.paddleWidth() / 2;
    double offset = 0; // of the ball's centre from the paddle's, as meant
    if (aimBrick_ < 0 || game.bricks()[static_cast<std::size_t>(aimBrick_)].hardness == 0)
        aimBrick_ = AimBrick(game, believed);
    if (aimBrick_ >= 0) {
        const double degrees =
            AngleTo(game.bricks()[static_cast<std::size_t>(aimBrick_)], believed);
        offset = std::clamp(degrees / GameState::MaxAngleDegrees, -p.maxAimOffset, p.maxAimOffset) *
                 half;
    }
    // Where the paddle can be: near a wall the ball lands nearer its middle.
    const double centre = std::clamp(believed - offset, half, GameState::FieldWidth - half);
    schedule(centre + p.aimErrorPx * Triangular(random), random);
}

double Player::launchAngle(const GameState& game, SplitMix64& random) {
    const PlayerParameters& p = *parameters_;
    const double x = game.paddleX() + game.paddleWidth() / 2;
    const int brick = AimBrick(game, x);
    const double limit = p.maxAimOffset * GameState::MaxAngleDegrees;
    double degrees = 0;
    if (brick >= 0)
        degrees =
            std::clamp(AngleTo(game.bricks()[static_cast<std::size_t>(brick)], x), -limit, limit);
    // The hand's error, turned into degrees as the paddle rule turns an
    // offset on the paddle.
    const double error =
        p.aimErrorPx * Triangular(random) / (game.paddleWidth() / 2) * GameState::MaxAngleDegrees;
    return degrees + error;
}

void Player::schedule(double target, SplitMix64& random) {
    const PlayerParameters& p = *parameters_;
    const double reaction = p.reactionSeconds + random.uniform(0, p.reactionJitterSeconds);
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
