#include "Handover.h"

#include <QCoreApplication>
#include <QEvent>
#include <QRunnable>

#if defined(__SANITIZE_THREAD__)
#define DOVRANE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define DOVRANE_THREAD_SANITIZER 1
#endif
#endif
#ifdef DOVRANE_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace dovrane {

namespace {

// The sending side: all this thread did so far happens before a TakeOver of
// the same object. The object is the one handed over, written in full before.
void HandOver([[maybe_unused]] void* object) {
#ifdef DOVRANE_THREAD_SANITIZER
    __tsan_release(object);
#endif
}

void TakeOver([[maybe_unused]] void* object) {
#ifdef DOVRANE_THREAD_SANITIZER
    __tsan_acquire(object);
#endif
}

class Task final : public QRunnable {
  public:
    explicit Task(std::function<void()> run) : run_(std::move(run)) {}
    // The pool deletes the task on its thread after run(), or on the
    // thread that clears the pool if it never ran.
    ~Task() override { TakeOver(this); }
    void run() override {
        TakeOver(this);
        run_();
    }

  private:
    std::function<void()> run_;
};

class CallEvent final : public QEvent {
  public:
    static Type Kind() {
        static const Type kind = static_cast<Type>(registerEventType());
        return kind;
    }
    explicit CallEvent(std::function<void()> call) : QEvent(Kind()), call_(std::move(call)) {}
    // Qt deletes the event after delivery, or undelivered with its receiver.
    ~CallEvent() override { TakeOver(this); }
    void Call() { call_(); }

  private:
    std::function<void()> call_;
};

} // namespace

void StartTask(QThreadPool& pool, std::function<void()> task, int priority) {
    auto* runnable = new Task(std::move(task));
    HandOver(runnable);
    pool.start(runnable, priority);
}

void CallInbox::Post(std::function<void()> call) {
    auto* event = new CallEvent(std::move(call));
    HandOver(event);
    QCoreApplication::postEvent(this, event);
}

bool CallInbox::event(QEvent* event) {
    TakeOver(event); // before reading it: a call comes from another thread
    if (event->type() != CallEvent::Kind())
        return QObject::event(event);
    static_cast<CallEvent*>(event)->Call();
    return true;
}

} // namespace dovrane
