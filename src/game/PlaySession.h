// The play window's game between its frames, without the window: the
// person's mouse and keys, the frames that step the game (fast-forwarded or
// not), and the recording of a person's games (Recording.h). The window
// feeds it its events and its frames' times; a benchmark feeds it a
// synthetic person's hand the same way.
#pragma once

#include "Brick.h"
#include "Game.h"
#include "Recording.h"

#include <memory>
#include <optional>
#include <string>

namespace dovrane {

class PlaySession {
  public:
    // px/s of the paddle's target with an arrow key held.
    static constexpr double KeySpeed = 420;
    // The most game time one frame plays (times the fast forward), so that
    // a stall is not caught up.
    static constexpr double MaxFrameSeconds = 0.1;

    // A new game of the table. With `record`, the game is recorded as long
    // as a person alone plays it at its own speed: auto play, fast forward
    // or another speed factor in any step drops its recording. Throws
    // std::invalid_argument as Game's constructor does.
    PlaySession(const BrickTable& table, const GameOptions& options, bool record);
    ~PlaySession();
    PlaySession(const PlaySession&) = delete;
    PlaySession& operator=(const PlaySession&) = delete;

    Game& game() { return *game_; }
    const Game& game() const { return *game_; }

    // The mouse points at x: the paddle's centre heads there.
    void PointTo(double x);
    // Space or a click: launches a waiting ball at an angle drawn by the
    // game. False when there is none to launch.
    bool Launch();
    // One step at once (the mouse moving the paddle of a waiting ball while
    // no frames run).
    void Step();
    // A frame `seconds` after the last: that much game time (at most
    // MaxFrameSeconds) times fastForward, in whole steps, the rest kept for
    // the next frame. keys: -1 while only the left arrow is held, 1 for the
    // right one, 0 otherwise; the paddle's target then moves at KeySpeed.
    void Frame(double seconds, int fastForward, int keys);
    // Forgets the game time not yet stepped: the frames start again.
    void ResetClock() { pending_ = 0; }

    // The game is being recorded.
    bool Recording() const { return recorder_ != nullptr; }
    // The recording of the game so far with its end, when it is recorded
    // and a ball was launched in it; it is recorded no further.
    std::optional<std::string> TakeRecording();

  private:
    void StepOnce(int fastForward);

    std::unique_ptr<Game> game_;
    std::unique_ptr<GameRecorder> recorder_;
    double pending_ = 0; // game time not yet stepped, in seconds
};

} // namespace dovrane
