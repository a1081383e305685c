// "難易度の分析": how the stage as it is now plays for each player of the
// registry (PlayerRegistry.h): the expert and the casual player, and those
// kept for comparison (the random one) on request, from games run on worker
// threads of the window's own, restarted shortly after each change of the
// stage and kept per stage content. It also works out how late each brick
// falls, which the editor paints over its canvas as a heat map.
#pragma once

#include "Analysis.h"
#include "Brick.h"
#include "GameSettings.h"
#include "PlayerRegistry.h"

#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class QCheckBox;
class QLabel;
class QProgressBar;
class QTimer;

namespace dovrane {

class CallInbox;
class HistogramView;

class AnalysisWindow : public QWidget {
    Q_OBJECT
  public:
    // Quiet time after the last change before games start again, so that a
    // drag does not restart them at every cell.
    static constexpr int RestartDelay = 300; // ms

    explicit AnalysisWindow(QWidget* owner);
    // Stops the games at once: a running game ends at its next step.
    ~AnalysisWindow() override;

    // The stage to analyse from now on, with the rules of 試遊の設定 as they
    // are stored now; the games start after RestartDelay, or at once with
    // SetStageNow. A stage seen before shows its figures without a game.
    void SetStage(const BrickTable& table);
    void SetStageNow(const BrickTable& table);

    // Whether games of the current stage are being played.
    bool Running() const;
    // Games finished since the window opened (for those who count them).
    int GamesPlayed() const { return gamesPlayed_.load(); }
    // Games the shown figures of a player (by its key) rest on.
    int GamesShown(std::string_view player) const;

    // How late each brick falls for the default player (DefaultPlayerKey),
    // per slot: 0 for the
    // first to fall up to 1 for the last (or one that mostly stands), and
    // below 0 for a slot without figures.
    const std::vector<float>& Heat() const { return heat_; }
    bool HeatMapShown() const;
    void SetHeatMapShown(bool shown);
    // The texts of a player's column from the top: clear share, median clear
    // time, its 10-90 % range, balls lost per minute, the time of the last
    // tenth, and the games they rest on. Times past the limit read
    // "> 2:00:00"; where no game cleared, no time is given.
    static QStringList FigureTexts(const SimulationResult& figures);

  signals:
    // The heat map's figures changed, or it was switched on or off.
    void HeatMapChanged();

  protected:
    void closeEvent(QCloseEvent* event) override;
    // The heat map shows only while the window does.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    struct Job; // one stage's games
    void Restart();
    void StopGames();
    void BatchDone(const std::shared_ptr<Job>& job, int player, std::vector<RunResult> runs);
    // Works out a player's figures over the runs so far on the pool.
    void SummarizeRuns(const std::shared_ptr<Job>& job, int player);
    void FiguresDone(const std::shared_ptr<Job>& job, int player, PlayerFigures figures);
    void ShowFigures();
    void ShowPlayer(int player, const PlayerFigures* figures);
    void UpdateHeat();
    // The columns of the registry's players as they are now, without figures.
    void BuildColumns();
    // The registry's players may have changed (the fitted one came or went).
    void PlayersChanged();
    // How many more minutes of recorded play the fitted player needs.
    void ShowFittedNote();
    bool PlayerShown(int player) const;
    int Columns() const { return static_cast<int>(players_.size()); }

    // A column each, in the registry's order (as it was when the player
    // fitted to recorded play last came or went).
    std::vector<PlayerRegistry::Entry> players_;
    QThreadPool pool_;
    CallInbox* calls_ = nullptr; // the pool's results, back on the window's thread
    QTimer* restartTimer_ = nullptr;
    BrickTable table_{};
    GameSettings settings_;
    std::uint64_t key_ = 0;
    bool nothingToPlay_ = true;
    std::shared_ptr<Job> job_; // null when no games run
    AnalysisCache cache_;
    std::vector<PlayerFigures> shown_;
    std::vector<bool> hasFigures_;
    std::atomic<int> gamesPlayed_{0};
    std::vector<float> heat_;

    QLabel* status_ = nullptr;
    QLabel* settingsText_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QCheckBox* showRandom_ = nullptr;
    QCheckBox* heatMap_ = nullptr;
    QWidget* figures_ = nullptr;
    QLabel* fittedNote_ = nullptr;
    std::vector<std::vector<QLabel*>> cells_;
    std::vector<QLabel*> headers_;
    std::vector<HistogramView*> histograms_;
};

} // namespace dovrane
