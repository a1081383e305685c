// The play window: the stage as it stood when the window was asked for,
// played with the mouse or the keys, or by itself (auto play, by one of the
// game's players). It draws at the screen's rate only while the ball or the
// paddle moves; waiting, paused, inactive or closed it does nothing at all.
// Fast forward takes more game steps per frame: the same game, sooner. The
// rules (ball speed, paddle width, balls) come from the play settings
// (PlaySettingsDialog.h) at each start. When the last ball falls the game is
// over; R or a click starts again. A person's own games are recorded
// (PlayRecordings.h) unless the settings say not to: each is handed over
// when it ends, when the window starts again and when it closes.
#pragma once

#include "Brick.h"
#include "Game.h"
#include "PlaySession.h"
#include "PlayerRegistry.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace dovrane {

class PlayWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int StatusHeight = 40;                   // two lines under the field
    static constexpr double KeySpeed = PlaySession::KeySpeed; // px/s with Left or Right held
    // ms after the window becomes active in which a press does not launch.
    static constexpr qint64 ActivationGrace = 300;

    // Where a restart takes its stage from: the editor's stage at that moment;
    // and the path of its file, whose folder may give the rules (StageRules.h).
    using StageSource = std::function<BrickTable()>;
    using PathSource = std::function<QString()>;

    PlayWindow(QWidget* owner, StageSource source, PathSource path = {});
    ~PlayWindow() override;

    // Game steps per frame at each fast-forward setting, in the order F
    // cycles through them.
    static constexpr int FastForwards[] = {1, 4, 16};

    // A new game on the editor's current stage, with the rules for it
    // (RulesForStage); auto play and fast forward stay as they are.
    void Restart();
    // How fast the ball and the paddle move: 1 moves the ball at the play
    // settings' speed. Kept for later games.
    void SetSpeedFactor(double factor);

    const Game& CurrentGame() const { return session_->game(); }
    // The game is being recorded.
    bool Recording() const { return session_->Recording(); }
    bool Paused() const { return paused_; }
    // Who plays by itself; null: the user. A cycles through off and the
    // registry's players in its order (expert, casual, random). A player
    // moves the paddle at its own top speed; the mouse moves it at once.
    const PlayerRecord* AutoPlayer() const { return player_.get(); }
    // How many times as fast as real time the game runs: 1, 4 or 16 (F).
    int FastForward() const { return FastForwards[fastForward_]; }
    // True while the window draws at the screen's rate.
    bool Animating() const { return frames_.isActive(); }
    // The first line under the field: bricks left, hits, time, lives lost,
    // the balls left (unless they are unlimited), and "4倍速" or "16倍速"
    // while fast-forwarding; "クリア！" with the time once the last brick is
    // gone, "ゲームオーバー" once the last ball fell. Times are game time.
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
    // The title names the player and the fast forward, if any.
    void UpdateTitle();
    // The texts in the interface's language; on LanguageChange.
    void Retranslate();
    bool PaddleKeysHeld() const { return leftHeld_ != rightHeld_; }
    // Hands the game's recording, if there is one, over to be kept.
    void KeepRecording();

    StageSource source_;
    PathSource path_;
    std::unique_ptr<PlaySession> session_;
    QTimer frames_;
    QElapsedTimer clock_;
    QElapsedTimer activated_; // since the window last became active
    bool paused_ = false;
    PlayerRegistry::Entry player_;
    std::size_t fastForward_ = 0; // into FastForwards
    double speedFactor_ = 1;
    bool leftHeld_ = false;
    bool rightHeld_ = false;
};

} // namespace dovrane
