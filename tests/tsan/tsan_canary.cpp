// Two threads write one counter without a lock: the main thread, and a task
// it started on a Qt thread pool. scripts/tsan.sh runs this under
// ThreadSanitizer as it runs the window tests and expects the race to be
// reported as our own; if it is not, a suppression or the script's sorting of
// the reports hides races in our code.
#include "Handover.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {
int unguarded = 0;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QThreadPool pool;
    dovrane::StartTask(pool, [] { ++unguarded; });
    ++unguarded; // after the hand-over: nothing orders it with the task's
    pool.waitForDone();
    return 0;
}
