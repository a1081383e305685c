/*
 * Writes and clears recordings and refits the player on a pool with one thread, then applies each
 * fit back on this object's thread through calls_. Save and Clear take the folder's name at the
 * time of the call, queue their file work, then ask Refit for a fit. The fit task posts a
 * FittedState to Fitted, which updates the registry, and also fitted_ under mutex_, before
 * emitting FittedChanged.
 */
#include "PlayRecordings.h"

#include "PlayerNames.h"

#include "Fit.h"
#include "Handover.h"
#include "PlayFolder.h"
#include "Recording.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace dovrane {

namespace {

constexpr const char* RecordKey = "play/record";

PlayerRecord FittedRecord(const PlayerFit& fit) {
    PlayerRecord record;
    record.key = FittedPlayerKey;
    record.caption = FittedPlayerName;
    record.summary = "fitted to the games played in the play window on this machine";
    record.description = "A person fitted to the games played in the play window.";
    record.parameters = fit.player;
    return record;
}

} // namespace

bool ReadRecordPlays() {
    // A missing key gives true; a stored bool false reads back as the text "false".
    const QVariant value = QSettings().value(QLatin1String(RecordKey));
    // Anything but a plain "false" leaves recording on.
    return !(value.isValid() && value.toString() == QLatin1String("false"));
}

void WriteRecordPlays(bool on) {
    QSettings settings;
    settings.setValue(QLatin1String(RecordKey), on);
    settings.sync();
}

PlayRecordings& PlayRecordings::Instance() {
    static PlayRecordings* instance = nullptr;
    if (!instance) {
        instance = new PlayRecordings(QCoreApplication::instance());
        // Clears the static pointer when the application object deletes the instance, so that a
        // later call makes a new instance rather than returning a deleted one.
        QObject::connect(instance, &QObject::destroyed, [] { instance = nullptr; });
    }
    return *instance;
}

PlayRecordings::PlayRecordings(QObject* owner)
    : QObject(owner), folder_(QString::fromStdString(PlayFolder::DefaultPath())) {
    pool_.setMaxThreadCount(1);
    pool_.setThreadPriority(QThread::IdlePriority);
    calls_ = new CallInbox(this);
    // The recordings of earlier sessions, if there are any.
    if (QFileInfo(folder_).isDir())
        Refit();
}

PlayRecordings::~PlayRecordings() {
    // Queued tasks capture this, so each of them must finish before the members are destroyed.
    pool_.waitForDone();
}

PlayRecordings::FittedState PlayRecordings::Fitted() const {
    const std::lock_guard lock(mutex_);
    return fitted_;
}

QString PlayRecordings::Folder() const {
    const std::lock_guard lock(mutex_);
    return folder_;
}

void PlayRecordings::SetFolder(const QString& folder) {
    // Work that is already queued finishes against the old folder before the name changes.
    pool_.waitForDone();
    {
        const std::lock_guard lock(mutex_);
        folder_ = folder;
    }
    Refit();
}

void PlayRecordings::Save(std::string recording) {
    const std::string folder = Folder().toStdString();
    // The folder name and the text are moved or copied into the task; a failed write only logs a
    // warning.
    StartTask(pool_, [folder, text = std::move(recording)] {
        std::string reason;
        if (!PlayFolder(folder).Add(text, &reason))
            qWarning("The recorded play could not be kept in %s: %s", folder.c_str(),
                     reason.c_str());
    });
    Refit();
}

PlayRecordings::Summary PlayRecordings::Summarize() const {
    const PlayFolder::Summary s = PlayFolder(Folder().toStdString()).Summarize();
    return {s.games, s.playedSeconds / 60};
}

void PlayRecordings::Clear() {
    const std::string folder = Folder().toStdString();
    StartTask(pool_, [folder] { PlayFolder(folder).Clear(); });
    Refit();
}

void PlayRecordings::Refit() {
    // One fit waiting is enough: it reads whatever is there when it runs.
    if (refitQueued_.exchange(true))
        return;
    const std::string folder = Folder().toStdString();
    StartTask(pool_, [this, folder] {
        refitQueued_ = false;
        PlayFolder plays(folder);
        std::vector<PlayObservations> games;
        for (const std::string& name : plays.Names()) {
            const std::optional<std::string> text = plays.Read(name);
            Recording recording;
            // A file that is no recording of this format is passed over.
            if (text && !ParseRecording(*text, recording))
                games.push_back(Observe(recording));
        }
        FittedState state;
        state.games = static_cast<int>(games.size());
        for (const PlayObservations& g : games)
            state.minutes += g.playedSeconds / 60;
        // Example: 3.5 recorded minutes leave 1.5 needed and no player; 6 minutes leave 0, and
        // only then is a player fitted.
        state.minutesNeeded = std::max(0.0, FittedMinutes - state.minutes);
        if (state.minutesNeeded == 0) {
            FitOptions options;
            options.resamples = 0; // the window needs the player, not its intervals
            auto record = std::make_shared<PlayerRecord>(FittedRecord(FitPlayer(games, options)));
            // A record that PlayerRecordProblem rejects leaves player null, just as too little
            // play would.
            if (PlayerRecordProblem(*record).empty())
                state.player = std::move(record);
        }
        // The posted call carries its own copy of state and runs Fitted on this object's thread.
        calls_->Post([this, state] { Fitted(state); });
    });
}

void PlayRecordings::Fitted(const FittedState& state) {
    if (state.player)
        Players().Put(*state.player);
    else
        Players().Remove(FittedPlayerKey);
    {
        const std::lock_guard lock(mutex_);
        fitted_ = state;
        if (state.player)
            fitted_.player = Players().Find(FittedPlayerKey);
    }
    emit FittedChanged();
}

void PlayRecordings::WaitForWork() {
    // After the pool drains, sending calls_'s posted events runs the Fitted calls queued so far.
    pool_.waitForDone();
    QCoreApplication::sendPostedEvents(calls_);
}

} // namespace dovrane
