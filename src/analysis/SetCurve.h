// The curve of a set under its list: per stage, in the set's order, the
// median clear time of the expert and of the casual player with the band
// from their 10 % to their 90 % quantile, over the bands of the targets the
// set file gives for the median, shaded in the player's colour. The open
// stage's place is marked.
#pragma once

#include "StageSet.h"

#include <QWidget>

#include <array>
#include <optional>
#include <vector>

namespace dovrane {

class SetListModel;

class SetCurve : public QWidget {
    Q_OBJECT
  public:
    // The curve's players: the expert, then the casual player.
    static constexpr int PlayerCount = 2;

    struct Point {
        // Seconds; a time beyond the limit counts as the limit. Empty while
        // the stage has no figures for the player.
        std::optional<double> median, p10, p90;
    };
    struct Stage {
        std::array<Point, PlayerCount> players;
        // The median's target for the player, when the set file gives one.
        std::array<std::optional<Band>, PlayerCount> targets;
    };

    SetCurve(const SetListModel& model, QWidget* parent);

    // What the curve shows, taken from the model (at each of its changes).
    const std::vector<Stage>& Stages() const { return stages_; }
    int OpenStage() const { return open_; }
    // The top of the time axis, in seconds.
    double Top() const { return top_; }

    // The colours of the players' lines (their bands and targets are lighter).
    static QColor PlayerColor(int player);

    QSize sizeHint() const override { return {480, 160}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void Follow();

    const SetListModel& model_;
    std::vector<Stage> stages_;
    int open_ = -1;
    double top_ = 60;
};

} // namespace dovrane
