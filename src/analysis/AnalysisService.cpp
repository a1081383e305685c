#include "AnalysisService.h"

#include "Handover.h"

#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <deque>
#include <map>

namespace dovrane {

namespace {

// Pool priorities: a request's summaries go ahead of its games,
// and everything of the stage being edited ahead of everything else.
constexpr int GamesPriority(AnalysisService::Priority p) {
    return p == AnalysisService::Priority::EditedStage ? 2 : 0;
}
constexpr int SummaryPriority(AnalysisService::Priority p) {
    return GamesPriority(p) + 1;
}

} // namespace

// One request's games. What the workers read is set before the first task
// starts and never changes; the rest belongs to the service's thread.
struct AnalysisRequest::Job {
    Job(const BrickTable& t, const GameSettings& s, std::vector<PlayerRegistry::Entry> p,
        AnalysisService::Priority order)
        : table(t), settings(s), players(std::move(p)), priority(order), key(StageKey(t, s)),
          runs(players.size()), batchesLeft(players.size()), summarizing(players.size()),
          newRuns(players.size()), figures(players.size()) {}

    const BrickTable table;
    const GameSettings settings;
    const std::vector<PlayerRegistry::Entry> players;
    const AnalysisService::Priority priority;
    const std::uint64_t key;
    std::atomic<bool> stop{false};

    AnalysisRequest* request = nullptr; // null once it is gone
    bool nothingToPlay = false;
    bool running = false;
    int summariesLeft = 0;
    int gamesToPlay = 0;
    int gamesDone = 0;
    // Per player, the runs of each batch that came, by its first run: the
    // figures see them in run order, whatever order the pool kept.
    std::vector<std::map<int, std::vector<RunResult>>> runs;
    std::vector<int> batchesLeft;
    // One summary per player at a time; runs that come meanwhile wait for
    // the next.
    std::vector<char> summarizing;
    std::vector<char> newRuns;
    std::vector<std::optional<PlayerFigures>> figures;
    // The batches of a waiting stage not yet in the pool: player, first run.
    std::deque<std::pair<int, int>> pending;
};

AnalysisRequest::AnalysisRequest(std::shared_ptr<Job> job, AnalysisService& service)
    : job_(std::move(job)), service_(&service) {
    job_->request = this;
}

AnalysisRequest::~AnalysisRequest() {
    job_->stop = true;
    job_->running = false;
    job_->request = nullptr;
    if (service_)
        service_->Feed(); // the stages that waited for it
}

const std::vector<PlayerRegistry::Entry>& AnalysisRequest::Players() const {
    return job_->players;
}

const PlayerFigures* AnalysisRequest::Figures(int player) const {
    if (player < 0 || std::size_t(player) >= job_->figures.size())
        return nullptr;
    const auto& f = job_->figures[std::size_t(player)];
    return f ? &*f : nullptr;
}

bool AnalysisRequest::NothingToPlay() const {
    return job_->nothingToPlay;
}

bool AnalysisRequest::Running() const {
    return job_->running;
}

int AnalysisRequest::GamesDone() const {
    return job_->gamesDone;
}

int AnalysisRequest::GamesToPlay() const {
    return job_->gamesToPlay;
}

void AnalysisRequest::Stop() {
    if (job_->stop)
        return;
    job_->stop = true;
    const bool wasRunning = job_->running;
    job_->running = false;
    if (service_)
        service_->Feed();
    if (wasRunning)
        emit Finished();
}

AnalysisService::AnalysisService(QObject* parent, std::string cacheFolder, int threads)
    : QObject(parent), heat_(static_cast<std::size_t>(SlotCount), -1.0f) {
    setObjectName(QStringLiteral("AnalysisService"));
    // One thread fewer than the processors, so that the editor's keeps one,
    // and below everything else.
    pool_.setMaxThreadCount(threads > 0 ? threads : std::max(1, QThread::idealThreadCount() - 1));
    pool_.setThreadPriority(QThread::IdlePriority);
    calls_ = new CallInbox(this);
    if (!cacheFolder.empty())
        disk_ = std::make_unique<FigureCache>(std::move(cacheFolder));
}

AnalysisService::~AnalysisService() {
    for (const std::weak_ptr<Job>& weak : jobs_) {
        if (const std::shared_ptr<Job> job = weak.lock())
            job->stop = true;
    }
    pool_.clear(); // tasks not started never start
    // Every game sees its stop flag within a step: this returns at once.
    pool_.waitForDone();
}

std::unique_ptr<AnalysisRequest> AnalysisService::Ask(const BrickTable& table,
                                                      const GameSettings& settings,
                                                      std::vector<PlayerRegistry::Entry> players,
                                                      Priority priority) {
    auto job = std::make_shared<Job>(table, settings, std::move(players), priority);
    std::unique_ptr<AnalysisRequest> request(new AnalysisRequest(job, *this));
    std::erase_if(jobs_, [](const std::weak_ptr<Job>& j) { return j.expired(); });
    jobs_.push_back(job);

    // A stage with no brick in play plays no game.
    job->nothingToPlay =
        Summarize(table, AnalysisOptions(CasualPlayer(), settings), {}).nothingToPlay;
    std::vector<int> missing;
    for (std::size_t p = 0; p < job->players.size() && !job->nothingToPlay; ++p) {
        const PlayerRecord& player = *job->players[p];
        if (const PlayerFigures* kept = memory_.Find(job->key, player.parameters)) {
            job->figures[p] = *kept;
            continue;
        }
        // An entry is a few kilobytes, read and checked in well under a
        // millisecond: here, so that the figures are there at once.
        if (disk_) {
            job->figures[p] = disk_->Find(FiguresRequest(table, AnalysisOptions(player, settings)));
            if (job->figures[p]) {
                memory_.Store(job->key, player.parameters, *job->figures[p]);
                continue;
            }
        }
        missing.push_back(int(p));
    }
    if (priority == Priority::EditedStage) {
        edited_ = job;
        UpdateHeat();
    }
    StartGames(job, missing);
    return request;
}

void AnalysisService::StartGames(const std::shared_ptr<Job>& job, const std::vector<int>& players) {
    if (players.empty())
        return;
    job->running = true;
    for (const int p : players) {
        job->batchesLeft[std::size_t(p)] =
            (AnalysisGames + AnalysisBatchGames - 1) / AnalysisBatchGames;
        job->gamesToPlay += AnalysisGames;
    }
    // Batches of every player in turn, so that each shows figures soon.
    for (int first = 0; first < AnalysisGames; first += AnalysisBatchGames) {
        for (const int p : players)
            job->pending.emplace_back(p, first);
    }
    if (job->priority == Priority::EditedStage) {
        // All at once: the pool runs them ahead of every other stage's.
        for (const auto& [p, first] : job->pending)
            HandOut(job, p, first);
        job->pending.clear();
    } else {
        waiting_.push_back(job);
        Feed();
    }
}

void AnalysisService::HandOut(const std::shared_ptr<Job>& job, int player, int first) {
    const int count = std::min(AnalysisBatchGames, AnalysisGames - first);
    StartTask(
        pool_,
        [this, job, player, first, count] {
            auto runs = std::make_shared<std::vector<RunResult>>();
            if (!job->stop) {
                const SimulationOptions options =
                    AnalysisOptions(*job->players[std::size_t(player)], job->settings, &job->stop);
                *runs = PlayBatch(job->table, options, first, count);
            }
            // Back even when stopped, so that the batches in the pool are
            // counted.
            calls_->Post([this, job, player, first, runs] {
                BatchDone(job, player, first, std::move(*runs));
            });
        },
        GamesPriority(job->priority));
}

bool AnalysisService::EditedStageRunning() const {
    return std::any_of(jobs_.begin(), jobs_.end(), [](const std::weak_ptr<Job>& weak) {
        const std::shared_ptr<Job> job = weak.lock();
        return job && job->priority == Priority::EditedStage && job->running && !job->stop;
    });
}

void AnalysisService::Feed() {
    // Other stages wait while the edited one plays, and then have no more
    // batches in the pool than it has threads: the edited stage's games,
    // when they come, wait for those under way alone.
    if (EditedStageRunning())
        return;
    while (waitingInPool_ < pool_.maxThreadCount()) {
        std::erase_if(waiting_, [](const std::shared_ptr<Job>& job) {
            return job->stop || job->pending.empty();
        });
        if (waiting_.empty())
            return;
        const std::shared_ptr<Job> job = waiting_.front();
        const auto [player, first] = job->pending.front();
        job->pending.pop_front();
        ++waitingInPool_;
        HandOut(job, player, first);
    }
}

void AnalysisService::BatchDone(const std::shared_ptr<Job>& job, int player, int first,
                                std::vector<RunResult> runs) {
    if (job->priority == Priority::Waiting)
        --waitingInPool_;
    if (job->stop) {
        Feed();
        return;
    }
    const auto p = std::size_t(player);
    gamesPlayed_ += int(runs.size());
    job->gamesDone += int(runs.size());
    --job->batchesLeft[p];
    job->runs[p][first] = std::move(runs);
    if (job->summarizing[p])
        job->newRuns[p] = true;
    else
        SummarizeRuns(job, player);
    if (job->request)
        emit job->request->Progress(job->gamesDone, job->gamesToPlay);
    Feed();
}

void AnalysisService::SummarizeRuns(const std::shared_ptr<Job>& job, int player) {
    // On the pool, ahead of the games waiting there, so that the window's
    // thread stays free; figures over all the games are kept on disk there
    // too.
    auto all = std::make_shared<std::vector<RunResult>>();
    for (const auto& [first, batch] : job->runs[std::size_t(player)])
        all->insert(all->end(), batch.begin(), batch.end());
    job->summarizing[std::size_t(player)] = true;
    ++job->summariesLeft;
    StartTask(
        pool_,
        [this, job, player, all] {
            if (job->stop)
                return;
            const SimulationOptions options =
                AnalysisOptions(*job->players[std::size_t(player)], job->settings);
            auto figures = std::make_shared<PlayerFigures>(FiguresOf(job->table, options, *all));
            if (disk_ && figures->summary.runs >= AnalysisGames) {
                std::string reason;
                if (!disk_->Store(FiguresRequest(job->table, options), *figures, &reason) &&
                    !diskProblemTold_.exchange(true))
                    qWarning("dovrane: figures not kept in %s: %s", disk_->Folder().c_str(),
                             reason.c_str());
            }
            calls_->Post(
                [this, job, player, figures] { FiguresDone(job, player, std::move(*figures)); });
        },
        SummaryPriority(job->priority));
}

void AnalysisService::FiguresDone(const std::shared_ptr<Job>& job, int player,
                                  PlayerFigures figures) {
    if (job->stop)
        return;
    const auto p = std::size_t(player);
    --job->summariesLeft;
    job->summarizing[p] = false;
    if (job->newRuns[p]) {
        job->newRuns[p] = false;
        SummarizeRuns(job, player);
    }
    // Figures over more games replace those over fewer, whatever the order
    // in which the pool finished them.
    auto& shown = job->figures[p];
    const bool newer = !shown || figures.summary.runs > shown->summary.runs;
    if (newer) {
        shown = std::move(figures);
        if (shown->summary.runs >= AnalysisGames)
            memory_.Store(job->key, job->players[p]->parameters, *shown);
        if (job == edited_)
            UpdateHeat();
        if (job->request)
            emit job->request->FiguresArrived(player);
    }
    CheckFinished(job);
}

void AnalysisService::CheckFinished(const std::shared_ptr<Job>& job) {
    if (!job->running || job->stop || job->summariesLeft > 0 || job->gamesDone < job->gamesToPlay)
        return;
    job->running = false;
    Feed();
    if (job->request)
        emit job->request->Finished();
}

void AnalysisService::UpdateHeat() {
    std::vector<float> heat(static_cast<std::size_t>(SlotCount), -1.0f);
    if (edited_) {
        for (std::size_t p = 0; p < edited_->players.size(); ++p) {
            if (edited_->players[p]->key == DefaultPlayerKey && edited_->figures[p]) {
                heat = BrickHeat(edited_->figures[p]->summary);
                break;
            }
        }
    }
    if (heat != heat_) {
        heat_ = std::move(heat);
        emit HeatChanged();
    }
}

} // namespace dovrane
