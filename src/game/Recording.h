// A recorded game: what a person (or a player) did in one game and what the
// game did, as plain versioned lines, enough to play the game again step for
// step and, without playing it, to see the ball's course at every change and
// the paddle at every move, so that what the recording tells about the
// player does not depend on the physics of the program that reads it.
//
// The format, version 1 (ASCII, one item per line, each line ending in LF,
// numbers in the shortest form that reads back exactly, "inf" for an
// unlimited speed):
//
//   dovrane-play 1               the format and its version
//   program 0.1.0                the Dovrane that recorded it
//   physics 1                    the version of its game (FiguresVersion)
//   seed 1234                    the game's seed
//   rules 300 0 1 60 3           ball speed, speed-up, speed cap, paddle width,
//                                balls (0: unlimited)
//   paddle-speed inf             the paddle's top speed towards its target, px/s
//   player person                "person" for the play window, else the key of
//                                the player that played
//   stage 0123456789abcdef       the hash of the stage's lines that follow
//   H,C,H,W,X,Y                  480 lines, one per cell, as the stage file's
//   hidden H,C,H,W,X,Y           only when the hidden slot 480 holds a brick
//   play
//   STEP KIND ...                the events, by the step (from 0) they belong to
//   end REASON STEPS PLAYED HITS LOST
//
// A step is one call of Game::step (1/240 s of game time); PLAYED counts
// those with the ball in play (GameStats::steps). The events of a step come
// in this order:
//   STEP l DEGREES      the person launched the waiting ball before the step
//   STEP p TARGET X     the paddle's target (its centre's) during the step and
//                       its left edge after it; written when either changed
//   STEP L DEGREES      a player launched the ball in the step, after the
//                       paddle moved
//   STEP h SLOT         the step hit the brick of that slot (one line a hit)
//   STEP x              the ball was lost
//   STEP b CONTACT X Y DX DY SPEED
//                       the ball's course after a step that changed it:
//                       CONTACT is launch, paddle, brick or wall; X, Y its
//                       top-left corner, DX, DY its unit direction, SPEED in
//                       px/s
// and the end line says why the recording ends: cleared, game-over, or
// stopped (the person started again or closed the window, or the recording
// reached its size limit).
#pragma once

#include "Brick.h"
#include "Game.h"
#include "GameSettings.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovrane {

inline constexpr int RecordingFormat = 1;
// The most a recording takes: about two hours of play. The recorder stops
// there; the reader refuses more.
inline constexpr std::size_t MaxRecordingBytes = 16u * 1024 * 1024;
// Who played in the play window.
inline constexpr std::string_view PersonPlayer = "person";

// The version of Dovrane that records: "0.1.0".
const char* ProgramVersion();

enum class RecordingEnd : unsigned char { Cleared, GameOver, Stopped };
enum class RecordedContact : unsigned char { Launch, Paddle, Brick, Wall };

struct RecordingEvent {
    enum class Kind : unsigned char { LaunchBefore, Paddle, LaunchInStep, Hit, Lost, Course };
    std::int64_t step = 0;
    int line = 0; // in the text, from 1
    Kind kind = Kind::Paddle;
    RecordedContact contact = RecordedContact::Wall; // Course
    int slot = -1;                                   // Hit
    double target = 0;                               // Paddle
    double paddleX = 0;                              // Paddle
    double degrees = 0;                              // LaunchBefore, LaunchInStep
    GameBall ball;                                   // Course
    double speed = 0;                                // Course
};

struct Recording {
    std::string program;
    int physics = 0;
    std::uint64_t seed = 0;
    GameSettings rules;
    double paddleSpeed = 0;
    std::string player;
    BrickTable table{};
    std::vector<RecordingEvent> events; // in the order of the text
    RecordingEnd end = RecordingEnd::Stopped;
    std::int64_t steps = 0;
    std::int64_t playedSteps = 0;
    std::int64_t hits = 0;
    int lost = 0;
    // The line of the end, for messages.
    int endLine = 0;

    // Game time with the ball in play.
    double PlayedSeconds() const;
};

// What is wrong with a recording: a line of it (from 1; 0 for the text as a
// whole) and what is wrong there.
struct RecordingError {
    int line = 0;
    std::string message;
};

// "FILE:LINE: error: MESSAGE" (or "FILE: error: MESSAGE" for line 0), the
// file's name as given.
std::string RecordingMessage(std::string_view file, const RecordingError& error);

// Reads a recording. Empty on success; else the first thing wrong: not a
// recording, another version of the format, a line that is not one of the
// format's or a value out of its range (not a number, infinite, beyond the
// field or the rules), a stage whose lines do not match its hash, a hit on
// a slot with no brick, events out of order or after the end, counts that
// the end line does not add up to, a text cut short or longer than
// MaxRecordingBytes. Bounded in time and memory by the size of the text.
std::optional<RecordingError> ParseRecording(std::string_view text, Recording& recording);

// The game the recording was played in, without a player.
GameOptions ReplayOptions(const Recording& recording);

// Plays the recorded game again from its start and compares it with the
// recording at every step: empty when they agree to the last bit; else the
// first difference, at the line of the recording where it shows. A
// recording of another version of the game's physics is not replayed.
std::optional<RecordingError> ReplayRecording(const Recording& recording);

// Writes the recording of one game as it is played. Made before the game's
// first step; told of each launch that its caller makes between steps and
// of every step. Keeps the text in memory (a few kB per minute of play) up
// to maxBytes, then records nothing more; Finish ends it there.
class GameRecorder {
  public:
    // The game at its start (no step taken yet), the stage it was made of,
    // the paddle's top speed towards its target and who plays (PersonPlayer
    // or a player's key). Throws std::invalid_argument for a game that has
    // stepped or runs at another speed factor than 1.
    GameRecorder(const BrickTable& table, const Game& game, double paddleSpeed,
                 std::string_view player, std::size_t maxBytes = MaxRecordingBytes);

    // The caller launched the waiting ball (Game::launch succeeded) before
    // the next step.
    void Launched(const Game& game);
    // The game took a step.
    void Stepped(const Game& game);

    // A ball was launched in what was recorded.
    bool Launches() const { return launches_ > 0; }
    // The steps recorded, and those with the ball in play.
    std::int64_t Steps() const { return step_; }
    std::int64_t PlayedSteps() const { return played_; }
    // The recording reached its size: it records no more.
    bool Full() const { return full_; }

    // The whole recording: the text so far and its end line, cleared or
    // game-over when the game ended in what was recorded, else stopped. The
    // recorder records nothing after.
    std::string Finish();

  private:
    void Line(std::int64_t step, std::string_view rest);

    std::string text_;
    std::size_t maxBytes_;
    bool full_ = false;
    bool finished_ = false;
    std::int64_t step_ = 0;
    int launches_ = 0;
    bool launchedBefore_ = false; // by the caller, since the last step
    double launchDegrees_ = 0;
    // The game as last recorded.
    double target_ = 0;
    double paddleX_ = 0;
    bool waiting_ = true;
    double dx_ = 0, dy_ = -1;
    std::int64_t hits_ = 0;
    std::int64_t paddleHits_ = 0;
    std::int64_t played_ = 0;
    int lost_ = 0;
    bool cleared_ = false;
    bool gameOver_ = false;
    std::vector<int> hardness_; // per brick in play
    std::vector<int> slots_;
};

} // namespace dovrane
