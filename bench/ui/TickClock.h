// What the benchmarks of windows that run games share: running the event
// loop until a condition holds while a 1 ms timer counts its late arrivals,
// percentiles, and the wall-clock latency of the editor's redraw tick from
// its due time to the painted canvas.
#pragma once

#include "Canvas.h"
#include "Dovrane.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace dovrane {

// Runs the event loop until done() or timeout ms; returns the ms it took,
// and the late arrivals of a 1 ms timer in *lateness.
inline double RunUntil(const std::function<bool()>& done, std::vector<double>* lateness,
                       int timeout = 120000) {
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer tick;
    tick.start();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (lateness)
            lateness->push_back(std::max(0.0, double(tick.nsecsElapsed()) / 1e6 - 1.0));
        tick.restart();
    });
    timer.start();
    while (!done() && clock.elapsed() < timeout)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return double(clock.nsecsElapsed()) / 1e6;
}

inline double Percentile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
}

// The wall-clock latency of the editor's redraw ticks. The canvas's repaint
// is run from within its event filter, so that the time after it is taken
// once the canvas is painted.
class TickClock : public QObject {
  public:
    explicit TickClock(Dovrane& editor) : editor_(editor) {
        timer_ = editor.findChild<QTimer*>(QStringLiteral("Timer1"));
        canvas_ = editor.findChild<Canvas*>(QStringLiteral("Picture1"));
        canvas_->installEventFilter(this);
        // Connected after the editor's own slot: runs once the tick is done.
        connect(timer_, &QTimer::timeout, this, [this] {
            if (due_ > 0)
                ticked_ = true;
        });
        clock_.start();
    }

    // One sample: the ms from the tick's due time to the painted canvas.
    // `between` runs while the event loop waits for the timer to sleep.
    double Sample(const std::function<void()>& between) {
        while (timer_->isActive()) {
            between();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        ticked_ = false;
        painted_ = 0;
        due_ = Now() + double(timer_->interval());
        editor_.grid_Click();
        while (painted_ == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        due_ = 0;
        return painted_;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != canvas_ || event->type() != QEvent::Paint || !ticked_ || inside_)
            return false;
        inside_ = true;
        static_cast<QObject*>(canvas_)->event(event);
        inside_ = false;
        painted_ = Now() - due_;
        ticked_ = false;
        return true;
    }

  private:
    double Now() const { return double(clock_.nsecsElapsed()) / 1e6; }

    Dovrane& editor_;
    QTimer* timer_ = nullptr;
    Canvas* canvas_ = nullptr;
    QElapsedTimer clock_;
    double due_ = 0;
    double painted_ = 0;
    bool ticked_ = false;
    bool inside_ = false;
};

inline void PrintLatency(const char* load, const std::vector<double>& ms) {
    std::printf("  %-30s p50 %6.2f  p90 %6.2f  p99 %6.2f  max %6.2f ms  (%zu ticks)\n", load,
                Percentile(ms, 0.5), Percentile(ms, 0.9), Percentile(ms, 0.99), Percentile(ms, 1.0),
                ms.size());
}

} // namespace dovrane
