// Reads what the clipboard holds for a paste, never more than a limit, and
// never with the window's thread waiting on another program.
//
// Qt reads a clipboard that another program holds on the thread that asks,
// whole, and waits for it: on X11 a clipboard of 60 MB takes seconds, and
// one of hundreds of megabytes can take all memory. So on X11, when another
// program holds the clipboard, the reader asks the X server on a thread and
// a connection of its own, learns the size before it takes the data, and
// stops at the limit. When this program holds the clipboard, or on other
// platforms, it reads through Qt, where the data is already at hand.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

namespace dovrane {

class CallInbox;

struct ClipboardData {
    enum class Status {
        Read,     // cells and/or text hold what the clipboard offered
        Nothing,  // the clipboard holds nothing that can be read as such
        TooLarge, // it holds more than the limit; nothing was kept
    };
    Status status = Status::Nothing;
    QByteArray cells; // the data in the program's own format, if offered
    QString text;     // the clipboard's text, if offered (without the own format, on X11)
};

class ClipboardReader : public QObject {
  public:
    // ownFormat: the MIME type of the program's own form, read first.
    ClipboardReader(const QString& ownFormat, qsizetype limit, QObject* parent);
    // Stops a read in flight and waits for it to end.
    ~ClipboardReader() override;

    // Reads the clipboard and calls done with what it holds, on this
    // object's thread: before returning where Qt has the data at hand, else
    // from the event loop once the X server has handed it over. False (and
    // done is never called) while another read is still going.
    bool Read(std::function<void(const ClipboardData&)> done);
    bool Busy() const { return busy_; }

  private:
    ClipboardData ReadThroughQt() const;

    QByteArray ownFormat_;
    qsizetype limit_;
    bool busy_ = false;
    QThreadPool pool_;
    CallInbox* inbox_;
    std::shared_ptr<std::atomic<bool>> stop_;
};

} // namespace dovrane
