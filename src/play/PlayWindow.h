// The play window: the stage as it stood when the window was asked for,
// played with the mouse or the keys, or by itself (auto play). It draws at
// the screen's rate only while the ball or the paddle moves; waiting,
// paused, inactive or closed it does nothing at all.
#pragma once

#include "Brick.h"
#include "Game.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace dovrane {

class PlayWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int StatusHeight = 40; // two lines under the field
    static constexpr double KeySpeed = 420; // px/s of the paddle with Left or Right held
    // ms after the window becomes active in which a press does not launch.
    static constexpr qint64 ActivationGrace = 300;

    // Where a restart takes its stage from: the editor's stage at that moment.
    using StageSource = std::function<BrickTable()>;

    PlayWindow(QWidget* owner, StageSource source);
    ~PlayWindow() override;

    // A new game on the editor's current stage.
    void Restart();
    // How fast the game runs: 1 moves the ball at 300 px/s. Kept for later
    // games.
    void SetSpeedFactor(double factor);

    const Game& CurrentGame() const { return *game_; }
    bool Paused() const { return paused_; }
    // True while the window draws at the screen's rate.
    bool Animating() const { return frames_.isActive(); }
    // The first line under the field: bricks left, hits, time, lives lost;
    // "クリア！" with the time once the last brick is gone.
    QString StatusText() const;
    // The second line: what the game waits for, and the keys.
    QString HintText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void NextFrame();
    // Starts the frames when something moves, stops them when nothing does.
    void UpdateAnimation();
    void Launch();
    bool PaddleKeysHeld() const { return leftHeld_ != rightHeld_; }

    StageSource source_;
    std::unique_ptr<Game> game_;
    QTimer frames_;
    QElapsedTimer clock_;
    QElapsedTimer activated_; // since the window last became active
    double pending_ = 0;      // game time not yet stepped, in seconds
    bool paused_ = false;
    bool autoPlay_ = false;
    double speedFactor_ = 1;
    bool leftHeld_ = false;
    bool rightHeld_ = false;
};

} // namespace dovrane
