// What the window benchmarks share: the thread's CPU time, and running the
// repaints that a window asked for.
#pragma once

#include <QCoreApplication>
#include <QEvent>

#include <time.h>

namespace dovrane {

inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The window is real but never appears on a screen, unless QT_QPA_PLATFORM
// asks for one. Called before the application is made.
inline void PreferOffscreen() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Runs the repaints that the canvas asked for.
inline void Repaint() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

} // namespace dovrane
