// Work handed from thread to thread through Qt: tasks for a thread pool, and
// calls back to the thread of an object. Qt orders the two sides under locks
// of its own, which ThreadSanitizer cannot see in a Qt that is not built for
// it (Debian's is not). In a ThreadSanitizer build these also tell it where
// each hand-over happens, so that it checks the code on either side without
// taking the hand-over itself for a race; in any other build they are
// QThreadPool::start and QCoreApplication::postEvent.
#pragma once

#include <QObject>
#include <QThreadPool>

#include <functional>

namespace dovrane {

// Runs task on pool, with priority as for QThreadPool::start. It sees all
// that the calling thread did before.
void StartTask(QThreadPool& pool, std::function<void()> task, int priority = 0);

// Makes the calls that any thread hands it on its own thread, from the event
// loop, each after all that the handing thread did before it. Calls still
// waiting when it is destroyed are dropped.
class CallInbox : public QObject {
  public:
    explicit CallInbox(QObject* parent) : QObject(parent) {}
    void Post(std::function<void()> call);

  protected:
    bool event(QEvent* event) override;
};

} // namespace dovrane
