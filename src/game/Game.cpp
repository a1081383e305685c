#include "Game.h"

#include "BrickGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dovrane {

namespace {

// Contacts this close together along the path (in px) happen at one moment.
constexpr double Tolerance = 1e-9;
// The path is looked at in pieces of at most this length, so that each look
// at the grid covers a few cells at any speed.
constexpr double PieceLength = 16;
constexpr int MaxContactsPerStep = 1024;
constexpr double MinSpeedFactor = 1.0 / 1024;
constexpr double MaxSpeedFactor = 10000;
constexpr double DefaultPaddleSpeed = 600;
constexpr double Pi = 3.14159265358979323846;
constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double BallMaxX = Game::FieldWidth - Game::BallSize;
constexpr double WaitingY = Game::PaddleTop - Game::BallSize;
constexpr double LostY = Game::FieldHeight;

// A box seen from the ball's top-left corner: the ball overlaps the box when
// minX < x < maxX and minY < y < maxY. Touching is not overlapping.
struct Reach {
    double minX, minY, maxX, maxY;
};

Reach ReachOf(const PixelBox& b) {
    return {static_cast<double>(b.left - Game::BallSize),
            static_cast<double>(b.top - Game::BallSize), static_cast<double>(b.right),
            static_cast<double>(b.bottom)};
}

Reach PaddleReach(double paddleX) {
    return {paddleX - Game::BallSize, WaitingY, paddleX + Game::PaddleWidth,
            static_cast<double>(Game::PaddleTop + Game::PaddleHeight)};
}

bool Overlaps(double x, double y, const Reach& r) {
    return x > r.minX && x < r.maxX && y > r.minY && y < r.maxY;
}

double Radians(double degrees) {
    return degrees * Pi / 180;
}

enum class Axis : unsigned char { X, Y, Corner };

} // namespace

struct GameContact {
    double t = 0; // path length to the contact
    Axis axis = Axis::X;
    double faceX = 0; // the ball's x (y) where it touches the face it meets
    double faceY = 0;
    int brick = -1; // index into bricks_, or -1
    bool paddle = false;
    bool lost = false; // the ball's top reaches the bottom of the field
};

namespace {

// One axis of a sweep: the path lengths at which the ball enters and leaves
// a reach on this axis, and where it enters.
struct Slab {
    double in, out, face;
    bool still; // not moving on this axis, and within reach on it
};

bool SlabOf(double p, double d, double lo, double hi, Slab& s) {
    if (d > 0) {
        s = {(lo - p) / d, (hi - p) / d, lo, false};
    } else if (d < 0) {
        s = {(hi - p) / d, (lo - p) / d, hi, false};
    } else {
        if (!(p > lo && p < hi))
            return false;
        s = {-Infinity, Infinity, 0, true};
    }
    return true;
}

// Where the ball at (x, y), moving along (dx, dy), first meets the reach r,
// if within limit (and the tolerance). A graze, entering and leaving within
// the tolerance (a ball passing exactly by a corner), is no contact; neither
// is touching while moving away. The ball does not overlap r when this is
// called, so it enters at a path length of 0 or more.
bool Sweep(double x, double y, double dx, double dy, const Reach& r, double limit, GameContact& c) {
    Slab sx, sy;
    if (!SlabOf(x, dx, r.minX, r.maxX, sx) || !SlabOf(y, dy, r.minY, r.maxY, sy))
        return false;
    const double in = std::max(sx.in, sy.in);
    const double out = std::min(sx.out, sy.out);
    if (!(out - in > Tolerance) || !(out > 0) || in > limit + Tolerance)
        return false;
    if (sx.still)
        c.axis = Axis::Y;
    else if (sy.still)
        c.axis = Axis::X;
    else if (std::abs(sx.in - sy.in) <= Tolerance)
        c.axis = Axis::Corner;
    else
        c.axis = sx.in > sy.in ? Axis::X : Axis::Y;
    c.t = std::max(in, 0.0);
    c.faceX = sx.face;
    c.faceY = sy.face;
    return true;
}

} // namespace

std::optional<PixelBox> BrickBox(const Brick& brick) {
    const PaintedBox painted = BoxOf(brick);
    const std::int64_t left = std::max<std::int64_t>(painted.left, 0);
    const std::int64_t right = std::min<std::int64_t>(painted.right + 1, Game::FieldWidth);
    const std::int64_t top = std::max<std::int64_t>(painted.top, 0);
    const std::int64_t bottom = std::min<std::int64_t>(painted.bottom + 1, Game::BrickAreaHeight);
    if (left >= right || top >= bottom)
        return std::nullopt;
    return PixelBox{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                    static_cast<int>(bottom)};
}

std::string GameClock(double seconds) {
    const auto tenths = static_cast<long long>(std::max(seconds, 0.0) * 10);
    const long long s = tenths / 10 % 60;
    return std::to_string(tenths / 600) + (s < 10 ? ":0" : ":") + std::to_string(s) + '.' +
           std::to_string(tenths % 10);
}

double GameStats::seconds() const {
    return static_cast<double>(steps) / Game::StepsPerSecond;
}

Game::Game(const BrickTable& table, const GameOptions& options)
    : autoPlay_(options.autoPlay), random_(options.seed) {
    setSpeedFactor(options.speedFactor);
    paddleSpeed_ =
        std::isnan(options.paddleSpeed) ? DefaultPaddleSpeed : std::max(options.paddleSpeed, 0.0);

    std::vector<PixelBox> boxes;
    for (int slot = 0; slot < SlotCount; ++slot) {
        const Brick& b = table[static_cast<std::size_t>(slot)];
        if (b.Hardness == 0)
            continue;
        if (const auto box = BrickBox(b)) {
            bricks_.push_back({slot, *box, b.Color, b.Hardness, b.Hardness});
            boxes.push_back(*box);
            stats_.totalHardness += b.Hardness;
        }
    }
    grid_ = std::make_unique<BrickGrid>(boxes);
    seen_.assign(bricks_.size(), 0);
    candidates_.reserve(bricks_.size());
    contacts_.reserve(bricks_.size() + 3); // the bricks, a side wall, the top or bottom, the paddle

    stats_.bricksAtStart = static_cast<int>(bricks_.size());
    stats_.bricksLeft = stats_.bricksAtStart;
    stats_.cleared = bricks_.empty();

    paddleX_ = (FieldWidth - PaddleWidth) / 2.0;
    paddleTarget_ = FieldWidth / 2.0;
    placeBallOnPaddle();
    aim_ = random_.uniform(-AimRange, AimRange);
}

Game::~Game() = default;

void Game::launch(double degrees) {
    if (!ball_.waiting || stats_.cleared)
        return;
    if (std::isnan(degrees))
        degrees = 0;
    const double a = Radians(std::clamp(degrees, -MaxAngleDegrees, MaxAngleDegrees));
    ball_.dx = std::sin(a);
    ball_.dy = -std::cos(a);
    ball_.waiting = false;
}

void Game::launch() {
    if (!ball_.waiting || stats_.cleared)
        return;
    launch(random_.uniform(-MaxAngleDegrees, MaxAngleDegrees));
}

bool Game::placeBall(double x, double y, double dx, double dy) {
    const double length = std::hypot(dx, dy);
    if (stats_.cleared || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(length) ||
        length == 0 || x < 0 || x > BallMaxX || y < 0 || y >= LostY)
        return false;
    for (const PlayBrick& b : bricks_) {
        if (b.hardness > 0 && Overlaps(x, y, ReachOf(b.box)))
            return false;
    }
    if (Overlaps(x, y, PaddleReach(paddleX_)))
        return false;
    ball_ = {x, y, dx / length, dy / length, false};
    return true;
}

void Game::setPaddleTarget(double centreX) {
    if (!std::isnan(centreX))
        paddleTarget_ = centreX;
}

void Game::setAutoPlay(bool on) {
    autoPlay_ = on;
}

void Game::setSpeedFactor(double factor) {
    speedFactor_ = std::isnan(factor) ? 1 : std::clamp(factor, MinSpeedFactor, MaxSpeedFactor);
}

void Game::step() {
    if (stats_.cleared)
        return;
    if (autoPlay_)
        paddleTarget_ = ball_.x + BallSize / 2.0 - aim_;
    movePaddle();
    if (ball_.waiting) {
        placeBallOnPaddle();
        if (!autoPlay_)
            return;
        launch();
    }
    ++stats_.steps;
    moveBall(ballSpeed() * StepSeconds);
}

void Game::placeBallOnPaddle() {
    ball_.x = paddleX_ + (PaddleWidth - BallSize) / 2.0;
    ball_.y = WaitingY;
}

void Game::movePaddle() {
    const double target = std::clamp(paddleTarget_ - PaddleWidth / 2.0, 0.0,
                                     static_cast<double>(FieldWidth - PaddleWidth));
    const double reach = paddleSpeed_ * speedFactor_ * StepSeconds;
    double x = paddleX_ + std::clamp(target - paddleX_, -reach, reach);
    // A moving ball beside the paddle stops it: the paddle never pushes into
    // the ball.
    if (!ball_.waiting && ball_.y + BallSize > PaddleTop && ball_.y < PaddleTop + PaddleHeight) {
        if (ball_.x >= paddleX_ + PaddleWidth)
            x = std::min(x, ball_.x - PaddleWidth);
        else if (ball_.x + BallSize <= paddleX_)
            x = std::max(x, ball_.x + BallSize);
    }
    paddleX_ = x;
}

void Game::moveBall(double distance) {
    double remaining = distance;
    int contacts = 0;
    while (remaining > 0) {
        const double limit = std::min(remaining, PieceLength);
        gatherCandidates(limit);
        if (!earliestContact(limit)) {
            ball_.x += ball_.dx * limit;
            ball_.y += ball_.dy * limit;
            remaining -= limit;
            continue;
        }
        double t = contacts_.front().t;
        for (const GameContact& c : contacts_) {
            if (c.lost) {
                loseBall();
                return;
            }
            t = std::min(t, c.t);
        }
        bounce(t);
        if (stats_.cleared)
            return;
        remaining -= t;
        if (++contacts >= MaxContactsPerStep)
            return;
    }
}

void Game::gatherCandidates(double limit) {
    candidates_.clear();
    if (++query_ == 0) { // the counter wrapped: forget every mark
        std::fill(seen_.begin(), seen_.end(), 0);
        query_ = 1;
    }
    const double endX = ball_.x + ball_.dx * limit, endY = ball_.y + ball_.dy * limit;
    // One pixel of margin: a brick that the path reaches within the
    // tolerance past the limit, or that the ball touches after rounding, is
    // still among the candidates.
    const double x0 = std::min(ball_.x, endX) - 1, x1 = std::max(ball_.x, endX) + BallSize + 1;
    const double y0 = std::min(ball_.y, endY) - 1, y1 = std::max(ball_.y, endY) + BallSize + 1;
    grid_->forEachNear(x0, y0, x1, y1, [this](int i) {
        auto& mark = seen_[static_cast<std::size_t>(i)];
        if (mark != query_) {
            mark = query_;
            candidates_.push_back(i);
        }
    });
}

bool Game::earliestContact(double limit) {
    contacts_.clear();
    const double x = ball_.x, y = ball_.y, dx = ball_.dx, dy = ball_.dy;
    GameContact c;
    for (int i : candidates_) {
        const PlayBrick& b = bricks_[static_cast<std::size_t>(i)];
        if (Sweep(x, y, dx, dy, ReachOf(b.box), limit, c)) {
            c.brick = i;
            contacts_.push_back(c);
        }
    }
    c = GameContact{};
    if (Sweep(x, y, dx, dy, PaddleReach(paddleX_), limit, c)) {
        c.paddle = true;
        contacts_.push_back(c);
    }
    // The walls and the open bottom: half-planes the ball is always inside.
    auto plane = [&](double t, Axis axis, double faceX, double faceY, bool lost) {
        if (t <= limit + Tolerance) {
            GameContact w;
            w.t = std::max(t, 0.0);
            w.axis = axis;
            w.faceX = faceX;
            w.faceY = faceY;
            w.lost = lost;
            contacts_.push_back(w);
        }
    };
    if (dx < 0)
        plane(-x / dx, Axis::X, 0, 0, false);
    else if (dx > 0)
        plane((BallMaxX - x) / dx, Axis::X, BallMaxX, 0, false);
    if (dy < 0)
        plane(-y / dy, Axis::Y, 0, 0, false);
    else if (dy > 0)
        plane((LostY - y) / dy, Axis::Y, 0, LostY, true);

    if (contacts_.empty())
        return false;
    // Keep the contacts of the earliest moment.
    double first = Infinity;
    for (const GameContact& k : contacts_)
        first = std::min(first, k.t);
    std::erase_if(contacts_, [first](const GameContact& k) { return k.t > first + Tolerance; });
    return true;
}

void Game::bounce(double t) {
    bool reflectX = false, reflectY = false, corner = false, paddleTop = false;
    double faceX = 0, faceY = 0, cornerX = 0, cornerY = 0;
    double firstX = Infinity, firstY = Infinity, firstCorner = Infinity;
    int hit = -1;
    // Each axis snaps to the face met first on it.
    for (const GameContact& c : contacts_) {
        Axis axis = c.axis;
        if (c.paddle && ball_.dy > 0 && axis != Axis::X) {
            axis = Axis::Y; // its top, or a top corner: the paddle rule
            paddleTop = true;
        }
        if (axis == Axis::X) {
            reflectX = true;
            if (c.t < firstX) {
                firstX = c.t;
                faceX = c.faceX;
            }
        } else if (axis == Axis::Y) {
            reflectY = true;
            if (c.t < firstY) {
                firstY = c.t;
                faceY = c.faceY;
            }
        } else {
            corner = true;
            if (c.t < firstCorner) {
                firstCorner = c.t;
                cornerX = c.faceX;
                cornerY = c.faceY;
            }
        }
        hit = std::max(hit, c.brick); // bricks_ runs in slot order
    }
    if (!reflectX && !reflectY && corner) {
        reflectX = reflectY = true;
        faceX = cornerX;
        faceY = cornerY;
    }

    ball_.x += ball_.dx * t;
    ball_.y += ball_.dy * t;
    if (reflectX)
        ball_.x = faceX;
    if (reflectY)
        ball_.y = faceY;

    double dx = ball_.dx, dy = ball_.dy;
    if (paddleTop) {
        const double offset =
            (ball_.x + BallSize / 2.0 - (paddleX_ + PaddleWidth / 2.0)) / (PaddleWidth / 2.0);
        const double a = Radians(std::clamp(offset, -1.0, 1.0) * MaxAngleDegrees);
        dx = std::sin(a);
        dy = -std::cos(a);
        ++stats_.paddleHits;
        aim_ = random_.uniform(-AimRange, AimRange);
    }
    // Each reflected axis turns away from the faces met on it.
    if (reflectX)
        dx = ball_.dx > 0 ? -std::abs(dx) : std::abs(dx);
    if (reflectY)
        dy = ball_.dy > 0 ? -std::abs(dy) : std::abs(dy);

    if (hit >= 0)
        hitBrick(hit); // a brick that breaks now closes no way out below
    chooseFreeDirection(dx, dy);
    ball_.dx = dx;
    ball_.dy = dy;
}

namespace {

// The ways out that the faces and corners touching the ball close. A face
// closes one side of an axis; a corner touching one of the ball's corners
// closes only the diagonal towards it.
struct Closed {
    bool left = false, right = false, up = false, down = false;
    bool upLeft = false, upRight = false, downLeft = false, downRight = false;

    void touch(double x, double y, const Reach& r) {
        constexpr double e = Tolerance;
        const bool onLeft = std::abs(x - r.maxX) <= e; // the box is to the ball's left
        const bool onRight = std::abs(x - r.minX) <= e;
        const bool onTop = std::abs(y - r.maxY) <= e; // the box is above the ball
        const bool onBottom = std::abs(y - r.minY) <= e;
        const bool alongX = x > r.minX + e && x < r.maxX - e;
        const bool alongY = y > r.minY + e && y < r.maxY - e;
        left = left || (onLeft && alongY);
        right = right || (onRight && alongY);
        up = up || (onTop && alongX);
        down = down || (onBottom && alongX);
        upLeft = upLeft || (onLeft && onTop);
        upRight = upRight || (onRight && onTop);
        downLeft = downLeft || (onLeft && onBottom);
        downRight = downRight || (onRight && onBottom);
    }

    bool blocks(double dx, double dy) const {
        return (dx < 0 && left) || (dx > 0 && right) || (dy < 0 && up) || (dy > 0 && down) ||
               (dx < 0 && dy < 0 && upLeft) || (dx > 0 && dy < 0 && upRight) ||
               (dx < 0 && dy > 0 && downLeft) || (dx > 0 && dy > 0 && downRight);
    }
};

double SignOr(double v, double otherwise) {
    return v > 0 ? 1 : v < 0 ? -1 : otherwise;
}

} // namespace

// The direction that the contact rules chose may run straight into another
// face or corner that the ball touches at the same place (a corner beside a
// wall, a gap exactly the ball's size). Then the ball takes the first of
// these that is open: the same with x turned, with y turned, with both
// turned; then along an axis, straight up or down, then sideways, keeping
// the sign where it had one. A ball closed in on every side keeps the
// direction chosen.
void Game::chooseFreeDirection(double& dx, double& dy) const {
    Closed closed;
    const double x = ball_.x, y = ball_.y;
    if (x <= Tolerance)
        closed.left = true;
    if (x >= BallMaxX - Tolerance)
        closed.right = true;
    if (y <= Tolerance)
        closed.up = true;
    for (int i : candidates_) {
        const PlayBrick& b = bricks_[static_cast<std::size_t>(i)];
        if (b.hardness > 0)
            closed.touch(x, y, ReachOf(b.box));
    }
    closed.touch(x, y, PaddleReach(paddleX_));
    if (!closed.blocks(dx, dy))
        return;
    const double sy = SignOr(dy, 1), sx = SignOr(dx, 1);
    const double tries[][2] = {{-dx, dy}, {dx, -dy}, {-dx, -dy}, {0, sy},
                               {0, -sy},  {sx, 0},   {-sx, 0}};
    for (const auto& d : tries) {
        if (!closed.blocks(d[0], d[1])) {
            dx = d[0];
            dy = d[1];
            return;
        }
    }
}

void Game::hitBrick(int index) {
    PlayBrick& b = bricks_[static_cast<std::size_t>(index)];
    --b.hardness;
    ++stats_.hits;
    if (b.hardness > 0)
        return;
    grid_->remove(index, b.box);
    --stats_.bricksLeft;
    stats_.cleared = stats_.bricksLeft == 0;
}

void Game::loseBall() {
    ++stats_.livesLost;
    ball_.waiting = true;
    ball_.dx = 0;
    ball_.dy = -1;
    placeBallOnPaddle();
}

} // namespace dovrane
