// The loop over the files: a window of files in work on the thread pool,
// printed in argument order as they complete.
#include "Commands.h"

#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace dovrane::stage {

namespace {

// Writes the results in turn and keeps the highest status, and the first
// failure to write the output.
class Printer {
  public:
    Printer(FILE* out, FILE* err) : out_(out), err_(err) {}

    void print(const FileResult& r) {
        write(out_, r.out);
        if (!r.err.isEmpty()) {
            flush(); // keeps the two streams in argument order on a terminal
            std::fwrite(r.err.constData(), 1, static_cast<std::size_t>(r.err.size()), err_);
            std::fflush(err_);
        }
        status_ = std::max(status_, r.status);
    }

    // Hands what is printed so far on, while the next file is not done.
    void flush() {
        if (std::fflush(out_) != 0)
            failed(errno);
    }

    // A full disk or a closed pipe under the output is a failure, not a
    // silent success.
    int finish() {
        flush();
        if (writeError_ == 0 && std::ferror(out_))
            writeError_ = EIO;
        if (writeError_ != 0) {
            const QByteArray message =
                ProgramName.toUtf8() +
                ": error: cannot write the standard output: " + std::strerror(writeError_) + '\n';
            std::fwrite(message.constData(), 1, static_cast<std::size_t>(message.size()), err_);
            status_ = Failed;
        }
        return status_;
    }

  private:
    void write(FILE* stream, const QByteArray& bytes) {
        if (!bytes.isEmpty() &&
            std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream) !=
                static_cast<std::size_t>(bytes.size()))
            failed(errno);
    }
    void failed(int error) {
        if (writeError_ == 0)
            writeError_ = error != 0 ? error : EIO;
    }

    FILE* out_;
    FILE* err_;
    int status_ = Ok;
    int writeError_ = 0;
};

// How long the output may wait in its buffer for the next file.
constexpr std::chrono::milliseconds HandOnAfter{5};

// Work on one file, an exception that escapes it turned into its error.
FileResult Guarded(const std::function<FileResult(const QString&)>& work, const QString& file) {
    QByteArray reason;
    try {
        return work(file);
    } catch (const std::bad_alloc&) {
        reason = "out of memory";
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        reason = "unknown failure";
    }
    FileResult failed;
    failed.status = Failed;
    failed.err = Shown(file) + ": error: stopped: " + reason + '\n';
    return failed;
}

} // namespace

qsizetype FilesInWork() {
    return std::max(4, 4 * QThreadPool::globalInstance()->maxThreadCount());
}

int ForEachFile(const QStringList& files, const std::function<FileResult(const QString&)>& work,
                Files order, FILE* out, FILE* err) {
    Printer printer(out, err);
    if (order == Files::InTurn) {
        for (const QString& file : files) {
            printer.print(Guarded(work, file));
            printer.flush();
        }
        return printer.finish();
    }

    // One worker per thread takes the next file while it lies within the
    // window of files after the oldest one not yet printed; the results wait
    // in a ring of that size. The printer is woken only for the file it
    // waits for, a worker only when the window moves on.
    struct Slot {
        FileResult result;
        bool done = false;
    };
    struct Shared {
        std::mutex mutex;
        std::condition_variable printable; // the oldest file is done
        std::condition_variable roomy;     // the window has moved on
        std::vector<Slot> ring;
        qsizetype next = 0;    // the next file to take
        qsizetype printed = 0; // files printed so far
        int waiting = 0;       // workers waiting for room
        int running = 0;       // workers not yet ended
    };
    const qsizetype window = FilesInWork();
    auto shared = std::make_shared<Shared>();
    shared->ring.resize(static_cast<std::size_t>(window));
    auto slotOf = [window](Shared& s, qsizetype i) -> Slot& {
        return s.ring[static_cast<std::size_t>(i % window)];
    };

    QThreadPool& pool = *QThreadPool::globalInstance();
    const auto workers =
        static_cast<int>(std::min<qsizetype>(files.size(), std::max(1, pool.maxThreadCount())));
    shared->running = workers;
    for (int w = 0; w < workers; ++w)
        pool.start([shared, &files, &work, window, slotOf] {
            Shared& s = *shared;
            std::unique_lock<std::mutex> lock(s.mutex);
            for (;;) {
                while (s.next < files.size() && s.next >= s.printed + window) {
                    ++s.waiting;
                    s.roomy.wait(lock);
                    --s.waiting;
                }
                if (s.next >= files.size())
                    break;
                const qsizetype i = s.next++;
                lock.unlock();
                FileResult result = Guarded(work, files[i]);
                lock.lock();
                Slot& slot = slotOf(s, i);
                slot.result = std::move(result);
                slot.done = true;
                if (i == s.printed)
                    s.printable.notify_one();
            }
            if (--s.running == 0)
                s.printable.notify_one();
        });

    Shared& s = *shared;
    for (qsizetype i = 0; i < files.size(); ++i) {
        std::unique_lock<std::mutex> lock(s.mutex);
        Slot& slot = slotOf(s, i);
        // What is printed is handed on when the next file keeps us waiting:
        // not at once, which would cost a write for each of many quick files.
        if (!s.printable.wait_for(lock, HandOnAfter, [&] { return slot.done; })) {
            lock.unlock();
            printer.flush();
            lock.lock();
            s.printable.wait(lock, [&] { return slot.done; });
        }
        const FileResult result = std::move(slot.result);
        slot = Slot{};
        s.printed = i + 1;
        if (s.waiting > 0)
            s.roomy.notify_all();
        lock.unlock();
        printer.print(result);
    }
    // The workers hold `files` and `work`: they end before this returns.
    std::unique_lock<std::mutex> lock(s.mutex);
    s.printable.wait(lock, [&] { return s.running == 0; });
    lock.unlock();
    return printer.finish();
}

} // namespace dovrane::stage
