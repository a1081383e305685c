#include "PlayWindow.h"
#include "PlayerNames.h"

#include "Clock.h"
#include "Colors.h"
#include "PlayRecordings.h"
#include "StageRender.h"
#include "StageRules.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>

#include <cmath>
#include <limits>

namespace dovrane {

namespace {

constexpr std::int32_t PaddleColor = 0x00E0E0E0;
constexpr std::int32_t BallColor = 0x00FFFFFF;

// What A turns auto play to next: off, then each player of the registry in
// its order, then off again.
PlayerRegistry::Entry NextPlayer(const PlayerRegistry::Entry& now) {
    const std::vector<PlayerRegistry::Entry> all = Players().All();
    if (!now)
        return all.empty() ? nullptr : all.front();
    for (std::size_t i = 0; i + 1 < all.size(); ++i)
        if (all[i]->key == now->key)
            return all[i + 1];
    return nullptr;
}

std::optional<PlayerParameters> ParametersOf(const PlayerRegistry::Entry& player) {
    if (!player)
        return std::nullopt;
    return player->parameters;
}

} // namespace

PlayWindow::PlayWindow(QWidget* owner, StageSource source, PathSource path)
    : QWidget(owner, Qt::Window), source_(std::move(source)), path_(std::move(path)) {
    setObjectName(QStringLiteral("PlayWindow"));
    UpdateTitle();
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(Game::FieldWidth, Game::FieldHeight + StatusHeight);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setCursor(Qt::BlankCursor);

    // One frame per refresh of the screen.
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const double rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60;
    frames_.setTimerType(Qt::PreciseTimer);
    frames_.setInterval(std::max(1, static_cast<int>(std::lround(1000 / rate))));
    connect(&frames_, &QTimer::timeout, this, &PlayWindow::NextFrame);
    Restart();
}

PlayWindow::~PlayWindow() {
    KeepRecording();
}

void PlayWindow::KeepRecording() {
    if (std::optional<std::string> recording = session_->TakeRecording())
        PlayRecordings::Instance().Save(std::move(*recording));
}

void PlayWindow::Restart() {
    if (session_)
        KeepRecording();
    GameOptions options;
    options.seed = QRandomGenerator::global()->generate64();
    // The mouse puts the paddle where it points; the keys move it at
    // KeySpeed (NextFrame). A player moves it at its own speed, as it does
    // in the difficulty window's games.
    options.paddleSpeed = std::numeric_limits<double>::infinity();
    options.settings = RulesForStage(path_ ? path_() : QString()).settings;
    options.player = ParametersOf(player_);
    options.speedFactor = speedFactor_;
    session_ = std::make_unique<PlaySession>(source_(), options, ReadRecordPlays());
    paused_ = false;
    UpdateAnimation();
    update();
}

void PlayWindow::SetSpeedFactor(double factor) {
    speedFactor_ = factor;
    session_->game().setSpeedFactor(factor);
}

QString PlayWindow::StatusText() const {
    const GameStats& s = CurrentGame().stats();
    if (s.cleared)
        return tr("クリア！ 時間 %1　ヒット %2　ミス %3")
            .arg(QString::fromStdString(GameClock(s.seconds())))
            .arg(s.hits)
            .arg(s.livesLost);
    if (s.gameOver)
        return tr("ゲームオーバー 時間 %1　ヒット %2　残り %3")
            .arg(QString::fromStdString(GameClock(s.seconds())))
            .arg(s.hits)
            .arg(s.bricksLeft);
    QString line = tr("残り %1　ヒット %2　時間 %3　ミス %4")
                       .arg(s.bricksLeft)
                       .arg(s.hits)
                       .arg(QString::fromStdString(GameClock(s.seconds())))
                       .arg(s.livesLost);
    if (const std::optional<int> balls = CurrentGame().ballsLeft())
        line += tr("　残りボール %1").arg(*balls);
    if (FastForward() > 1)
        line += tr("　%1倍速").arg(FastForward());
    return line;
}

QString PlayWindow::HintText() const {
    // Over for want of balls, only starting again and closing are left.
    if (CurrentGame().stats().gameOver)
        return tr("R かクリックでもう一度　Esc 閉じる");
    QString state;
    if (paused_)
        state = tr("一時停止中　");
    else if (player_)
        state = tr("自動プレイ中　");
    else if (CurrentGame().ball().waiting && !CurrentGame().over())
        state = tr("スペースで発射　");
    return state + tr("P 一時停止　A 自動　R やり直し　Esc 閉じる");
}

void PlayWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.fillRect(0, 0, Game::FieldWidth, Game::FieldHeight, ToQColor(StageBackColor));
    // Each brick that is left, with what is left of its hardness on it.
    for (const PlayBrick& b : CurrentGame().bricks()) {
        if (b.hardness == 0)
            continue;
        const QRect box(b.box.left, b.box.top, b.box.right - b.box.left, b.box.bottom - b.box.top);
        p.fillRect(box, ToQColor(b.color));
        const QColor digits = ToQColor(DigitColorOn(b.color));
        ForEachDigitRun(b.hardness, {box.left(), box.top(), box.right(), box.bottom()},
                        [&](std::int64_t x1, std::int64_t y, std::int64_t x2, std::int64_t) {
                            p.fillRect(static_cast<int>(x1), static_cast<int>(y),
                                       static_cast<int>(x2 - x1 + 1), 1, digits);
                        });
    }
    p.fillRect(QRectF(CurrentGame().paddleX(), Game::PaddleTop, CurrentGame().paddleWidth(),
                      Game::PaddleHeight),
               ToQColor(PaddleColor));
    const Game::Ball& ball = CurrentGame().ball();
    if (CurrentGame().stats().gameOver) {
        // No ball is left to draw; the word stands below the bricks.
        QFont big = font();
        big.setPixelSize(24);
        big.setBold(true);
        p.setFont(big);
        p.setPen(ToQColor(BallColor));
        p.drawText(QRect(0, Game::BrickAreaHeight, Game::FieldWidth,
                         Game::PaddleTop - Game::BrickAreaHeight),
                   Qt::AlignCenter, tr("ゲームオーバー"));
        p.setFont(font());
    } else {
        p.fillRect(QRectF(ball.x, ball.y, Game::BallSize, Game::BallSize), ToQColor(BallColor));
    }

    const QRect status(0, Game::FieldHeight, Game::FieldWidth, StatusHeight);
    p.fillRect(status, palette().window());
    p.setPen(palette().windowText().color());
    const QRect lines = status.adjusted(6, 2, -6, -2);
    // A line longer than the field is wide (many bricks, hits and hours,
    // the balls and the fast forward) is drawn smaller, never cut off.
    const auto drawLine = [&](const QString& text, bool top) {
        QFont f = font();
        const qreal size = QFontInfo(f).pointSizeF();
        for (qreal shrink = 1; shrink > 0.6; shrink -= 0.05) {
            f.setPointSizeF(size * shrink);
            if (QFontMetrics(f).horizontalAdvance(text) <= lines.width())
                break;
        }
        p.setFont(f);
        if (top)
            p.drawText(lines, Qt::AlignTop | Qt::AlignLeft, text);
        else
            p.drawText(lines, Qt::AlignBottom | Qt::AlignLeft, text);
    };
    drawLine(StatusText(), true);
    drawLine(HintText(), false);
    p.setFont(font());
}

void PlayWindow::Launch() {
    if (paused_ || player_ || !session_->game().ball().waiting)
        return;
    session_->Launch();
    UpdateAnimation();
}

void PlayWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
        Launch();
        break;
    case Qt::Key_P:
        paused_ = !paused_;
        UpdateAnimation();
        update();
        break;
    case Qt::Key_A:
        player_ = NextPlayer(player_);
        session_->game().setPlayer(ParametersOf(player_));
        UpdateTitle();
        UpdateAnimation();
        update();
        break;
    case Qt::Key_F:
        fastForward_ = (fastForward_ + 1) % std::size(FastForwards);
        UpdateTitle();
        update();
        break;
    case Qt::Key_R:
        Restart();
        break;
    case Qt::Key_Escape:
        close();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        (event->key() == Qt::Key_Left ? leftHeld_ : rightHeld_) = true;
        UpdateAnimation();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
}

void PlayWindow::keyReleaseEvent(QKeyEvent* event) {
    if (event->isAutoRepeat())
        return;
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        (event->key() == Qt::Key_Left ? leftHeld_ : rightHeld_) = false;
        session_->PointTo(CurrentGame().paddleX() + CurrentGame().paddleWidth() / 2);
        UpdateAnimation();
    }
}

void PlayWindow::mouseMoveEvent(QMouseEvent* event) {
    // The pointer passing over a window in the background moves nothing.
    if (paused_ || player_ || !isActiveWindow())
        return;
    session_->PointTo(event->position().x());
    if (!frames_.isActive()) {
        // The ball waits: one step moves the paddle (and the ball on it).
        session_->Step();
        update();
    }
}

void PlayWindow::mousePressEvent(QMouseEvent* event) {
    // The click that brings the window forward does not launch the ball:
    // on X11 the activation often arrives just before that press.
    if (event->button() != Qt::LeftButton || !isActiveWindow() ||
        (activated_.isValid() && activated_.elapsed() < ActivationGrace))
        return;
    if (CurrentGame().stats().gameOver)
        Restart();
    else
        Launch();
}

void PlayWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        // Keys let go while another window had the keyboard are not seen.
        if (!isActiveWindow())
            leftHeld_ = rightHeld_ = false;
        else
            activated_.start();
        UpdateAnimation();
    }
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
}

void PlayWindow::Retranslate() {
    // The status and hint lines and the word ゲームオーバー are drawn in the
    // interface's language at each paint.
    UpdateTitle();
    update();
}

void PlayWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    frames_.stop();
}

void PlayWindow::UpdateTitle() {
    QString title = tr("試遊");
    if (player_)
        title += tr(" - 自動プレイ：") + PlayerName(player_->caption);
    if (FastForward() > 1)
        title += tr(" - 早送り ×%1").arg(FastForward());
    setWindowTitle(title);
}

void PlayWindow::UpdateAnimation() {
    const bool moving =
        !CurrentGame().over() && (!CurrentGame().ball().waiting || player_ || PaddleKeysHeld());
    const bool run = moving && !paused_ && isVisible() && isActiveWindow();
    if (run && !frames_.isActive()) {
        clock_.start();
        session_->ResetClock();
        frames_.start();
    } else if (!run) {
        frames_.stop();
    }
}

void PlayWindow::NextFrame() {
    // Fast forward plays that many times as much game time.
    const double seconds = static_cast<double>(clock_.nsecsElapsed()) / 1e9;
    clock_.restart();
    session_->Frame(seconds, FastForward(), PaddleKeysHeld() ? (rightHeld_ ? 1 : -1) : 0);
    // A game that ended is kept at once, not when the next one starts.
    if (CurrentGame().over())
        KeepRecording();
    update();
    UpdateAnimation();
}

} // namespace dovrane
