// This machine's recorded plays (PlayFolder.h) and the player fitted to
// them: the play window hands each person's game over when it ends; the
// recording is written, and the player refitted, on a thread of its own at
// idle priority, so that neither stalls a window. Once the recordings hold
// FittedMinutes of play, the fitted player (記録から推定, key "fitted")
// joins the registry of players (PlayerRegistry.h), and leaves it when
// they are cleared.
//
// For the windows that show figures of the fitted player: Fitted() tells
// the player, if there is one, and how many more minutes of play it needs;
// FittedChanged says when that changes.
#pragma once

#include "PlayerRegistry.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace dovrane {

class CallInbox;

// Minutes of recorded play a fitted player rests on at least.
inline constexpr double FittedMinutes = 5;
// The fitted player's key in the registry.
inline constexpr std::string_view FittedPlayerKey = "fitted";

// Whether the play window records a person's games (試遊の設定's プレイを
// 記録する), from the settings: on unless it was turned off.
bool ReadRecordPlays();
void WriteRecordPlays(bool on);

class PlayRecordings : public QObject {
    Q_OBJECT
  public:
    // The program's recordings, in PlayFolder::DefaultPath(); made at the
    // first use, owned by the application object.
    static PlayRecordings& Instance();

    struct FittedState {
        // Null until the recordings hold FittedMinutes of play.
        PlayerRegistry::Entry player;
        double minutes = 0;       // of play recorded
        double minutesNeeded = 0; // more, before there is a player; 0 once there is
        int games = 0;
    };
    // The fitted player as last fitted (nothing is fitted before the
    // recordings were first read, shortly after the start).
    FittedState Fitted() const;

    // Keeps a person's game (a recording's text), then fits the player
    // again; the writing and the fit happen on the recordings' thread.
    void Save(std::string recording);

    // What the recordings hold now, read from their files at once.
    struct Summary {
        int games = 0;
        double minutes = 0;
    };
    Summary Summarize() const;
    // Removes every recording, then fits again (the fitted player leaves).
    void Clear();

    // Another folder from now on (for tests); the fit is made again.
    void SetFolder(const QString& folder);
    QString Folder() const;
    // Waits until the writing and fitting handed over so far is done, and
    // its outcome has reached the registry (for tests).
    void WaitForWork();

  signals:
    // The fitted player or the minutes of play changed.
    void FittedChanged();

  private:
    explicit PlayRecordings(QObject* owner);
    ~PlayRecordings() override;

    void Refit();
    void Fitted(const FittedState& state);

    mutable std::mutex mutex_; // guards folder_ and fitted_
    QString folder_;
    FittedState fitted_;
    std::atomic<bool> refitQueued_{false};
    QThreadPool pool_; // one thread: writes and fits in order
    // The fits' outcomes, back on the window's thread. The pool's tasks and
    // these calls are handed over so that ThreadSanitizer sees the order.
    CallInbox* calls_ = nullptr;
};

} // namespace dovrane
