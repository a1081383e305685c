// The loop over the files: a window of files in work on the thread pool,
// printed in argument order as they complete.
#include "Commands.h"

#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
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

    // At most `window` files are in work or waiting to be printed: twice the
    // threads keeps every thread busy while the oldest file is printed.
    QThreadPool& pool = *QThreadPool::globalInstance();
    const auto window = static_cast<qsizetype>(std::max(2, 2 * pool.maxThreadCount()));
    struct Slot {
        FileResult result;
        bool done = false;
    };
    std::vector<Slot> ring(static_cast<std::size_t>(window));
    std::mutex mutex;
    std::condition_variable finished;
    auto slotOf = [&](qsizetype i) -> Slot& { return ring[static_cast<std::size_t>(i % window)]; };

    qsizetype started = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        for (; started < files.size() && started < i + window; ++started) {
            slotOf(started).done = false;
            pool.start([&, started] {
                FileResult result = Guarded(work, files[started]);
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    Slot& slot = slotOf(started);
                    slot.result = std::move(result);
                    slot.done = true;
                }
                finished.notify_all();
            });
        }
        Slot& slot = slotOf(i);
        std::unique_lock<std::mutex> lock(mutex);
        if (!slot.done) {
            lock.unlock();
            printer.flush();
            lock.lock();
            finished.wait(lock, [&] { return slot.done; });
        }
        const FileResult result = std::move(slot.result);
        slot.result = {};
        lock.unlock();
        printer.print(result);
    }
    return printer.finish();
}

} // namespace dovrane::stage
