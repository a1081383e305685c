// "難易度の分析": how the stage as it is now plays for each player of the
// registry (PlayerRegistry.h): the expert and the casual player, and those
// kept for comparison (the random one) on request. The figures are the
// AnalysisService's, asked for again shortly after each change of the
// stage; the window only shows them, and the switch of the heat map that
// the editor paints over its canvas from the same service.
#pragma once

#include "Analysis.h"
#include "AnalysisService.h"
#include "Brick.h"
#include "GameSettings.h"
#include "PlayerRegistry.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string_view>
#include <vector>

class QCheckBox;
class QLabel;
class QProgressBar;
class QTimer;

namespace dovrane {

class HistogramView;

class AnalysisWindow : public QWidget {
    Q_OBJECT
  public:
    // Quiet time after the last change before games start again, so that a
    // drag does not restart them at every cell.
    static constexpr int RestartDelay = 300; // ms

    // service: where the figures come from; it outlives the window, or
    // the window shows no more figures once it is gone.
    AnalysisWindow(QWidget* owner, AnalysisService& service);
    // Stops the games at once: a running game ends at its next step.
    ~AnalysisWindow() override;

    // The stage to analyse from now on, and the path of its file, with the
    // rules for it as they are now (RulesForStage: its folder's set file's,
    // or 試遊の設定); the service is asked after RestartDelay, or at once
    // with SetStageNow. A stage seen before shows its figures without a game.
    void SetStage(const BrickTable& table, const QString& path = {});
    void SetStageNow(const BrickTable& table, const QString& path = {});

    // The rules the figures are of (RulesForStage at the last restart).
    const GameSettings& Rules() const { return settings_; }

    // Whether games of the current stage are being played.
    bool Running() const;
    // Games played for the window since it opened (for those who count them).
    int GamesPlayed() const;
    // Games the shown figures of a player (by its key) rest on.
    int GamesShown(std::string_view player) const;

    // The service's heat of the stage (AnalysisService::Heat).
    const std::vector<float>& Heat() const;
    bool HeatMapShown() const;
    void SetHeatMapShown(bool shown);
    // The texts of a player's column, by the number in the names of its
    // cells: clear share, median clear time, its 10-90 % range, balls lost
    // per minute, the time of the last tenth, the games they rest on, the
    // game-over and time-limit shares ("80 % / 5 %"), and the median time of
    // the runs that cleared. The three shares add up to 100 %. Times past the limit
    // read "> 2:00:00"; where no game cleared, no time is given.
    static QStringList FigureTexts(const SimulationResult& figures);

  signals:
    // The heat map's figures changed, or it was switched on or off.
    void HeatMapChanged();

  protected:
    void closeEvent(QCloseEvent* event) override;
    // The heat map shows only while the window does.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    void changeEvent(QEvent* event) override;

  private:
    // The texts in the interface's language; at start and on LanguageChange.
    void Retranslate();
    void Restart();
    void StopGames();
    void ShowFigures();
    void ShowPlayer(int player, const PlayerFigures* figures);
    // The columns of the registry's players as they are now, without figures.
    void BuildColumns();
    // The registry's players may have changed (the fitted one came or went).
    void PlayersChanged();
    // How many more minutes of recorded play the fitted player needs.
    void ShowFittedNote();
    bool PlayerShown(int player) const;
    int Columns() const { return static_cast<int>(players_.size()); }

    QPointer<AnalysisService> service_;
    // A column each, in the registry's order (as it was when the player
    // fitted to recorded play last came or went).
    std::vector<PlayerRegistry::Entry> players_;
    QTimer* restartTimer_ = nullptr;
    BrickTable table_{};
    QString path_;
    GameSettings settings_;
    bool setRules_ = false;                    // settings_ are a set file's
    std::unique_ptr<AnalysisRequest> request_; // of the stage shown
    std::vector<int> asked_;                   // per column, its index in request_'s players, or -1
    int gamesBefore_ = 0;                      // played for the requests before request_

    QLabel* status_ = nullptr;
    QLabel* settingsText_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QCheckBox* showRandom_ = nullptr;
    QCheckBox* heatMap_ = nullptr;
    QWidget* figures_ = nullptr;
    QLabel* fittedNote_ = nullptr;
    std::vector<std::vector<QLabel*>> cells_;
    std::vector<QLabel*> headers_;
    std::vector<QLabel*> rowLabels_; // the rows' captions, then the histograms' caption
    std::vector<HistogramView*> histograms_;
};

} // namespace dovrane
