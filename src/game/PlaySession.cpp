/*
 * Owns one Game and, while a person plays it alone at normal speed, a GameRecorder that is told of
 * each launch and step. Frames turn wall time into whole steps, carrying the remainder in
 * pending_.
 */
#include "PlaySession.h"

#include <algorithm>
#include <limits>

namespace dovrane {

PlaySession::PlaySession(const BrickTable& table, const GameOptions& options, bool record)
    : game_(std::make_unique<Game>(table, options)) {
    // A person's games only: without a player, at the game's own speed.
    if (record && !options.player && game_->speedFactor() == 1 && !game_->over())
        recorder_ =
            std::make_unique<GameRecorder>(table, *game_, options.paddleSpeed, PersonPlayer);
}

PlaySession::~PlaySession() = default;

void PlaySession::PointTo(double x) {
    game_->setPaddleTarget(x);
}

bool PlaySession::Launch() {
    if (!game_->launch())
        return false;
    if (recorder_)
        recorder_->Launched(*game_);
    return true;
}

void PlaySession::Step() {
    StepOnce(1);
}

void PlaySession::StepOnce(int fastForward) {
    if (game_->over())
        return;
    // Checked before the step, so no step under auto play, fast forward or another speed factor
    // enters the recording.
    if (recorder_ && (game_->player() || fastForward != 1 || game_->speedFactor() != 1))
        recorder_.reset(); // no longer a person's own game
    game_->step();
    if (recorder_)
        recorder_->Stepped(*game_);
}

void PlaySession::Frame(double seconds, int fastForward, int keys) {
    // A 0.25 s frame at fast forward 4 adds 0.1 * 4 = 0.4 s: stalls are not caught up.
    pending_ += std::clamp(seconds, 0.0, MaxFrameSeconds) * fastForward;
    const double step = Game::StepSeconds;
    while (pending_ >= step) {
        if (keys != 0) {
            const double centre = game_->paddleX() + game_->paddleWidth() / 2;
            // Measured from the paddle's centre, not from the last target, so a held key keeps the
            // target one step's travel ahead of the paddle.
            game_->setPaddleTarget(centre + keys * KeySpeed * game_->speedFactor() * step);
        }
        StepOnce(fastForward);
        pending_ -= step;
    }
}

std::optional<std::string> PlaySession::TakeRecording() {
    if (!recorder_)
        return std::nullopt;
    const std::unique_ptr<GameRecorder> recorder = std::move(recorder_);
    if (!recorder->Launches())
        return std::nullopt;
    return recorder->Finish();
}

} // namespace dovrane
