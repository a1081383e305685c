#include "Game.h"

#include "BrickGrid.h"
#include "GameMath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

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
constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double BallMaxX = Game::FieldWidth - Game::BallSize;
constexpr double WaitingY = Game::PaddleTop - Game::BallSize;
constexpr double LostY = Game::FieldHeight;
// The vertical and horizontal parts of the flattest direction the paddle
// sends the ball in, which every contact keeps at least.
const double MinVertical = GameCosDegrees(Game::MaxAngleDegrees);
const double MaxHorizontal = GameSinDegrees(Game::MaxAngleDegrees);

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

Reach PaddleReach(double paddleX, double width) {
    return {paddleX - Game::BallSize, WaitingY, paddleX + width,
            static_cast<double>(Game::PaddleTop + Game::PaddleHeight)};
}

bool Overlaps(double x, double y, const Reach& r) {
    return x > r.minX && x < r.maxX && y > r.minY && y < r.maxY;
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
    const PixelBox box =
        ClipBox(BoxOf(brick), PixelBox{0, 0, Game::FieldWidth, Game::BrickAreaHeight});
    if (box.Empty())
        return std::nullopt;
    return box;
}

double GameStats::seconds() const {
    return static_cast<double>(steps) / Game::StepsPerSecond;
}

Game::Game(const BrickTable& table, const GameOptions& options)
    : settings_(options.settings), seed_(options.seed), speed_(options.settings.ballSpeed),
      random_(options.seed) {
    if (const std::string problem = SettingsProblem(options.settings); !problem.empty())
        throw std::invalid_argument("Game: " + problem);
    if (options.player)
        if (const std::string problem = PlayerProblem(*options.player); !problem.empty())
            throw std::invalid_argument("Game: " + problem);
    if (!setSpeedFactor(options.speedFactor))
        throw std::invalid_argument("Game: the speed factor must be finite");
    if (std::isnan(options.paddleSpeed) || options.paddleSpeed == -Infinity)
        throw std::invalid_argument("Game: the paddle speed must be a number or +infinity");
    paddleSpeed_ = std::max(options.paddleSpeed, 0.0);

    std::vector<PixelBox> boxes;
    for (int slot = 0; slot < SlotCount; ++slot) {
        const Brick& b = table[static_cast<std::size_t>(slot)];
        if (b.Hardness == 0)
            continue;
        if (const auto box = BrickBox(b)) {
            bricks_.push_back({slot, *box, b.Color, b.Hardness, b.Hardness});
            boxes.push_back(*box);
            stats_.totalHardness += b.Hardness;
        } else if (BehindRightWall(b)) {
            outOfReach_.push_back(slot);
        }
    }
    stats_.bricksOutOfReach = static_cast<int>(outOfReach_.size());
    grid_ = std::make_unique<BrickGrid>(boxes);
    seen_.assign(bricks_.size(), 0);
    candidates_.reserve(bricks_.size());
    contacts_.reserve(bricks_.size() + 3); // the bricks, a side wall, the top or bottom, the paddle

    stats_.bricksAtStart = static_cast<int>(bricks_.size());
    stats_.bricksLeft = stats_.bricksAtStart;

    const double width = settings_.paddleWidth;
    paddleX_ = (FieldWidth - width) / 2.0;
    paddleTarget_ = FieldWidth / 2.0;
    placeBallOnPaddle();
    setPlayer(options.player);
}

Game::~Game() = default;

bool Game::launch(double degrees) {
    if (!ball_.waiting || over() || !std::isfinite(degrees))
        return false;
    const double a = std::clamp(degrees, -MaxAngleDegrees, MaxAngleDegrees);
    launchDegrees_ = a;
    ball_.dx = GameSinDegrees(a);
    ball_.dy = -GameCosDegrees(a);
    ball_.waiting = false;
    return true;
}

bool Game::launch() {
    if (!ball_.waiting || over())
        return false;
    return launch(random_.uniform(-MaxAngleDegrees, MaxAngleDegrees));
}

bool Game::placeBall(double x, double y, double dx, double dy) {
    // Scaled first, so that a direction of huge parts still has a length.
    const double scale = std::max(std::abs(dx), std::abs(dy));
    if (over() || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(scale) || scale == 0 ||
        x < 0 || x > BallMaxX || y < 0 || y >= LostY)
        return false;
    dx /= scale;
    dy /= scale;
    const double length = GameHypot(dx, dy);
    for (const PlayBrick& b : bricks_) {
        if (b.hardness > 0 && Overlaps(x, y, ReachOf(b.box)))
            return false;
    }
    if (Overlaps(x, y, PaddleReach(paddleX_, settings_.paddleWidth)))
        return false;
    ball_ = {x, y, dx / length, dy / length, false};
    return true;
}

bool Game::setPaddleTarget(double centreX) {
    if (!std::isfinite(centreX))
        return false;
    paddleTarget_ = centreX;
    return true;
}

bool Game::setPlayer(const std::optional<PlayerParameters>& player) {
    if (!player) {
        player_.reset();
        return true;
    }
    if (!PlayerProblem(*player).empty())
        return false;
    if (!player_ || player_->parameters() != *player)
        player_.emplace(*player, view(), random_);
    return true;
}

const PlayerParameters* Game::player() const {
    return player_ ? &player_->parameters() : nullptr;
}

void Game::setAutoPlay(bool on) {
    if (!on)
        player_.reset();
    else if (!player_)
        setPlayer(RandomParameters);
}

std::optional<int> Game::ballsLeft() const {
    if (settings_.balls == UnlimitedBalls)
        return std::nullopt;
    return std::max(settings_.balls - stats_.livesLost, 0);
}

GameView Game::view() const {
    return {ball_, paddleX_, settings_.paddleWidth, ballSpeed(), stats_.paddleHits, bricks_};
}

bool Game::setSpeedFactor(double factor) {
    if (!std::isfinite(factor))
        return false;
    speedFactor_ = std::clamp(factor, MinSpeedFactor, MaxSpeedFactor);
    return true;
}

void Game::step() {
    if (over())
        return;
    PlayerMove move;
    if (player_)
        move = player_->move(view(), random_);
    else
        move.paddleTarget = paddleTarget_;
    step(move);
}

void Game::step(const PlayerMove& move) {
    if (over())
        return;
    setPaddleTarget(move.paddleTarget);
    movePaddle();
    if (ball_.waiting) {
        placeBallOnPaddle();
        if (!move.launch)
            return;
        if (!(move.launchDegrees ? launch(*move.launchDegrees) : launch()))
            return;
    }
    ++stats_.steps;
    moveBall(ballSpeed() * StepSeconds);
}

void Game::placeBallOnPaddle() {
    ball_.x = paddleX_ + (settings_.paddleWidth - BallSize) / 2.0;
    ball_.y = WaitingY;
}

void Game::movePaddle() {
    const double width = settings_.paddleWidth;
    const double target =
        std::clamp(paddleTarget_ - width / 2.0, 0.0, static_cast<double>(FieldWidth) - width);
    const double speed = player_ ? player_->parameters().paddleSpeed : paddleSpeed_;
    const double reach = speed * speedFactor_ * StepSeconds;
    double x = paddleX_ + std::clamp(target - paddleX_, -reach, reach);
    // A moving ball beside the paddle stops it: the paddle never pushes into
    // the ball.
    if (!ball_.waiting && ball_.y + BallSize > PaddleTop && ball_.y < PaddleTop + PaddleHeight) {
        if (ball_.x >= paddleX_ + width)
            x = std::min(x, ball_.x - width);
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
    if (Sweep(x, y, dx, dy, PaddleReach(paddleX_, settings_.paddleWidth), limit, c)) {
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

namespace {

// How much of the ball's side that touches the box, at the ball's place
// (x, y), the box covers: along y for a face met on x, along x for a face
// met on y, nothing for a corner met alone.
double Cover(double x, double y, Axis axis, const PixelBox& box) {
    auto overlap = [](double lo, double hi, int boxLo, int boxHi) {
        return std::max(0.0, std::min(hi, static_cast<double>(boxHi)) -
                                 std::max(lo, static_cast<double>(boxLo)));
    };
    switch (axis) {
    case Axis::X:
        return overlap(y, y + Game::BallSize, box.top, box.bottom);
    case Axis::Y:
        return overlap(x, x + Game::BallSize, box.left, box.right);
    case Axis::Corner:
        break;
    }
    return 0;
}

} // namespace

void Game::bounce(double t) {
    bool reflectX = false, reflectY = false, corner = false, paddleTop = false;
    double faceX = 0, faceY = 0, cornerX = 0, cornerY = 0;
    double firstX = Infinity, firstY = Infinity, firstCorner = Infinity;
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

    // The brick that covers most of the ball's touching side takes the hit;
    // of equal ones the highest slot (bricks_ runs in slot order).
    int hit = -1;
    double bestCover = -1;
    for (const GameContact& c : contacts_) {
        if (c.brick < 0)
            continue;
        const double cover =
            Cover(ball_.x, ball_.y, c.axis, bricks_[static_cast<std::size_t>(c.brick)].box);
        if (cover > bestCover + Tolerance || (cover >= bestCover - Tolerance && c.brick > hit)) {
            bestCover = std::max(cover, bestCover);
            hit = c.brick;
        }
    }

    double dx = ball_.dx, dy = ball_.dy;
    if (paddleTop) {
        const double half = settings_.paddleWidth / 2;
        const double offset = (ball_.x + BallSize / 2.0 - (paddleX_ + half)) / half;
        const double a = std::clamp(offset, -1.0, 1.0) * MaxAngleDegrees;
        dx = GameSinDegrees(a);
        dy = -GameCosDegrees(a);
        ++stats_.paddleHits;
        speed_ =
            std::min(speed_ * (1 + settings_.speedUp), settings_.ballSpeed * settings_.speedCap);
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
// turned; then straight up or down, keeping the sign where it had one. A
// ball closed in on every side keeps the direction chosen. Last, a
// direction flatter than the paddle's flattest gets its vertical part.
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
    closed.touch(x, y, PaddleReach(paddleX_, settings_.paddleWidth));
    if (closed.blocks(dx, dy)) {
        const double sy = SignOr(dy, 1);
        const double tries[][2] = {{-dx, dy}, {dx, -dy}, {-dx, -dy}, {0, sy}, {0, -sy}};
        bool found = false;
        for (const auto& d : tries) {
            if (!closed.blocks(d[0], d[1])) {
                dx = d[0];
                dy = d[1];
                found = true;
                break;
            }
        }
        // Only a gap of the ball's own height is left: along it. Closed in
        // on every side, it keeps the direction chosen.
        const double sx = SignOr(dx, 1);
        if (!found && !closed.blocks(sx, 0)) {
            dx = sx;
            dy = 0;
        } else if (!found && !closed.blocks(-sx, 0)) {
            dx = -sx;
            dy = 0;
        }
    }
    if (std::abs(dy) >= MinVertical)
        return;
    // Too flat: the vertical part of the paddle's flattest direction, up
    // first unless the ball was going down.
    const double sx = SignOr(dx, 1), sy = SignOr(dy, -1);
    const double tries[][2] = {{sx * MaxHorizontal, sy * MinVertical},
                               {sx * MaxHorizontal, -sy * MinVertical},
                               {-sx * MaxHorizontal, sy * MinVertical},
                               {-sx * MaxHorizontal, -sy * MinVertical}};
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
    b.fellAtStep = stats_.steps;
    grid_->remove(index, b.box);
    --stats_.bricksLeft;
    stats_.cleared = stats_.bricksLeft == 0;
}

void Game::loseBall() {
    ++stats_.livesLost;
    stats_.gameOver = settings_.balls != UnlimitedBalls && stats_.livesLost >= settings_.balls;
    speed_ = settings_.ballSpeed;
    ball_.waiting = true;
    ball_.dx = 0;
    ball_.dy = -1;
    placeBallOnPaddle();
}

} // namespace dovrane
