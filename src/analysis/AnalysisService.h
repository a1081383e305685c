// The one owner of the games that tell how hard a stage plays: any window
// asks it for the figures of a table under given rules for given players,
// AnalysisGames games each (src/game/Analysis), and is told as they come in
// and sharpen. The games run in batches on one shared pool of idle-priority
// threads (one fewer than the processors), each request with a stop flag
// that ends its games between two steps. Finished figures are kept in memory
// (the last few dozen) and on disk (FigureCache, $XDG_CACHE_HOME/dovrane/),
// so that a stage seen before, in this run or an earlier one, shows its
// figures without a game.
//
// The stage being edited goes first: while a request for it plays, the
// batches of any other request wait behind it (a batch under way ends
// first), and then go to the pool a few at a time. The heat map follows the
// last request for the stage being edited.
#pragma once

#include "Analysis.h"
#include "Brick.h"
#include "FigureCache.h"
#include "GameSettings.h"
#include "PlayerRegistry.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dovrane {

class AnalysisService;
class CallInbox;

// The figures of one request as they come, made by AnalysisService::Ask and
// owned by whoever asked: destroying it stops its games. Lives on the
// service's thread; its signals come from that thread's event loop.
class AnalysisRequest : public QObject {
    Q_OBJECT
  public:
    ~AnalysisRequest() override;

    // The players asked for, in the order asked.
    const std::vector<PlayerRegistry::Entry>& Players() const;
    // The latest figures of the player at that index of Players(), over
    // more games each time; null before the first. Over AnalysisGames games
    // once they are complete. Valid until the next signal.
    const PlayerFigures* Figures(int player) const;
    // The table has no brick in play: no game is played and no figures come.
    bool NothingToPlay() const;
    // Games are being played for it.
    bool Running() const;
    // The games played for it so far, and those it plays in all: the games
    // of the players whose figures were kept nowhere.
    int GamesDone() const;
    int GamesToPlay() const;
    // Stops its games: a game under way ends at its next step and no
    // further figures come; those it has stay.
    void Stop();

  signals:
    // New figures of the player at that index of Players().
    void FiguresArrived(int player);
    // GamesDone or GamesToPlay changed.
    void Progress(int done, int toPlay);
    // Every player's figures are complete, or the request stopped.
    void Finished();

  private:
    friend class AnalysisService;
    struct Job;
    AnalysisRequest(std::shared_ptr<Job> job, AnalysisService& service);
    std::shared_ptr<Job> job_;
    QPointer<AnalysisService> service_;
};

class AnalysisService : public QObject {
    Q_OBJECT
  public:
    enum class Priority {
        EditedStage, // the stage in the editor: ahead of all others
        Waiting,     // any other stage: behind the edited one
    };

    // cacheFolder: where finished figures are kept on disk (empty: in memory
    // alone); threads: the pool's size (0: one fewer than the processors,
    // at least 1).
    explicit AnalysisService(QObject* parent = nullptr,
                             std::string cacheFolder = FigureCache::DefaultFolder(),
                             int threads = 0);
    // Stops every game and waits for the pool: each ends within a step.
    ~AnalysisService() override;

    // Asks for the figures of the table under the rules (valid, as
    // SettingsProblem accepts them) for each of the players. Figures kept in
    // memory or on disk are in the request when this returns; those of
    // games come by its signals.
    std::unique_ptr<AnalysisRequest> Ask(const BrickTable& table, const GameSettings& settings,
                                         std::vector<PlayerRegistry::Entry> players,
                                         Priority priority = Priority::EditedStage);

    // How late each brick falls for the default player (DefaultPlayerKey) in
    // the latest figures of the last request for the stage being edited,
    // per slot: 0 for the first to fall up to 1 for the last (or one that
    // mostly stands), and below 0 for a slot without figures.
    const std::vector<float>& Heat() const { return heat_; }
    // Games played since the service started.
    int GamesPlayed() const { return gamesPlayed_; }
    // Where figures are kept on disk, and null when they are not.
    FigureCache* DiskCache() const { return disk_.get(); }

  signals:
    // Heat() changed.
    void HeatChanged();

  private:
    using Job = AnalysisRequest::Job;
    friend class AnalysisRequest;

    void StartGames(const std::shared_ptr<Job>& job, const std::vector<int>& players);
    void HandOut(const std::shared_ptr<Job>& job, int player, int first);
    bool EditedStageRunning() const;
    // Hands batches of the stages that wait to the pool while no edited
    // stage plays.
    void Feed();
    void BatchDone(const std::shared_ptr<Job>& job, int player, int first,
                   std::vector<RunResult> runs);
    void SummarizeRuns(const std::shared_ptr<Job>& job, int player);
    void FiguresDone(const std::shared_ptr<Job>& job, int player, PlayerFigures figures);
    // Ends the job's run when nothing of it is left to do.
    void CheckFinished(const std::shared_ptr<Job>& job);
    void UpdateHeat();

    QThreadPool pool_;
    CallInbox* calls_ = nullptr; // the pool's results, back on this thread
    std::unique_ptr<FigureCache> disk_;
    std::atomic<bool> diskProblemTold_{false};
    AnalysisCache memory_;
    std::vector<std::weak_ptr<Job>> jobs_;     // to stop them all at the end
    std::shared_ptr<Job> edited_;              // the last request for the stage being edited
    std::deque<std::shared_ptr<Job>> waiting_; // other stages with batches not in the pool
    int waitingInPool_ = 0;                    // their batches in the pool
    std::vector<float> heat_;
    int gamesPlayed_ = 0;
};

} // namespace dovrane
