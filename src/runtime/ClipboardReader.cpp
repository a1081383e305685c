#include "ClipboardReader.h"

#include "Handover.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <poll.h>
#include <xcb/xcb.h>

namespace dovrane {

namespace {

using Clock = std::chrono::steady_clock;
// How long the program that holds the clipboard may take to answer, each
// time: the whole transfer, or each piece of an incremental one.
constexpr std::chrono::milliseconds AnswerTime{3000};

// The X side of a read: a connection and an invisible window of its own,
// on which the clipboard's owner puts what it is asked for.
class XSelection {
  public:
    explicit XSelection(const std::atomic<bool>& stop) : stop_(stop) {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        if (!screen)
            return;
        window_ = xcb_generate_id(connection_);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK,
                          &events);
        clipboard_ = Atom("CLIPBOARD");
        property_ = Atom("DOVRANE_PASTE");
        incr_ = Atom("INCR");
        ok_ = clipboard_ != XCB_ATOM_NONE && property_ != XCB_ATOM_NONE;
    }
    ~XSelection() {
        if (window_ != 0 && !xcb_connection_has_error(connection_))
            xcb_destroy_window(connection_, window_);
        xcb_disconnect(connection_);
    }
    XSelection(const XSelection&) = delete;
    XSelection& operator=(const XSelection&) = delete;

    bool Ok() const { return ok_; }

    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    bool HasOwner() {
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
            connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr);
        const bool owned = reply && reply->owner != XCB_NONE;
        std::free(reply);
        return owned;
    }

    // Asks the owner for the clipboard as target and takes at most limit
    // bytes of it into bytes.
    ClipboardData::Status Fetch(xcb_atom_t target, std::size_t limit, QByteArray& bytes) {
        using Status = ClipboardData::Status;
        bytes.clear();
        xcb_delete_property(connection_, window_, property_);
        xcb_convert_selection(connection_, window_, clipboard_, target, property_,
                              XCB_CURRENT_TIME);
        xcb_flush(connection_);
        xcb_generic_event_t* event = WaitFor([this](xcb_generic_event_t* e) {
            if ((e->response_type & 0x7F) != XCB_SELECTION_NOTIFY)
                return false;
            const auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
            return n->requestor == window_ && n->selection == clipboard_;
        });
        if (!event)
            return Status::Nothing;
        const bool refused =
            reinterpret_cast<xcb_selection_notify_event_t*>(event)->property == XCB_ATOM_NONE;
        std::free(event);
        if (refused)
            return Status::Nothing;

        // Its size and type first, without its data.
        xcb_get_property_reply_t* head = Property(false, 0);
        if (!head)
            return Status::Nothing;
        const xcb_atom_t type = head->type;
        const std::uint32_t size = head->bytes_after;
        std::free(head);
        if (type == incr_)
            return Incremental(limit, bytes);
        if (size > limit) {
            xcb_delete_property(connection_, window_, property_);
            xcb_flush(connection_);
            return Status::TooLarge;
        }
        xcb_get_property_reply_t* reply = Property(true, (size + 3) / 4);
        if (!reply)
            return Status::Nothing;
        Append(reply, bytes);
        std::free(reply);
        return Status::Read;
    }

    // After a transfer found too large, takes its remaining pieces without
    // keeping them, so that the owner finishes as it expects: a program
    // left waiting on a window that is gone may give up, or end, and take
    // the clipboard with it.
    void Drain() {
        while (draining_) {
            if (!NextPiece())
                return;
            xcb_get_property_reply_t* piece = Property(false, 0);
            const bool last = !piece || piece->bytes_after == 0;
            std::free(piece);
            xcb_delete_property(connection_, window_, property_);
            xcb_flush(connection_);
            draining_ = !last;
        }
    }

  private:
    // An incremental transfer: the owner first says how much there is at
    // least, then hands the data over in pieces, each after the last one
    // was taken (its property deleted).
    ClipboardData::Status Incremental(std::size_t limit, QByteArray& bytes) {
        using Status = ClipboardData::Status;
        xcb_get_property_reply_t* start = Property(false, 1);
        if (!start)
            return Status::Nothing;
        std::uint32_t least = 0;
        if (xcb_get_property_value_length(start) >= 4)
            std::memcpy(&least, xcb_get_property_value(start), 4);
        std::free(start);
        xcb_delete_property(connection_, window_, property_); // "go on"
        xcb_flush(connection_);
        if (least > limit) {
            draining_ = true;
            return Status::TooLarge;
        }
        for (;;) {
            if (!NextPiece())
                return Status::Nothing;
            const std::size_t room = limit - static_cast<std::size_t>(bytes.size());
            xcb_get_property_reply_t* piece =
                Property(false, static_cast<std::uint32_t>(room / 4 + 1));
            if (!piece)
                return Status::Nothing;
            const auto length = static_cast<std::size_t>(xcb_get_property_value_length(piece));
            const bool over = piece->bytes_after != 0 || length > room;
            if (!over)
                Append(piece, bytes);
            std::free(piece);
            xcb_delete_property(connection_, window_, property_);
            xcb_flush(connection_);
            if (over) {
                draining_ = true;
                return Status::TooLarge;
            }
            if (length == 0)
                return Status::Read;
        }
    }

    // Waits until the owner has put the next piece of a transfer.
    bool NextPiece() {
        xcb_generic_event_t* event = WaitFor([this](xcb_generic_event_t* e) {
            if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto* n = reinterpret_cast<xcb_property_notify_event_t*>(e);
            return n->window == window_ && n->atom == property_ &&
                   n->state == XCB_PROPERTY_NEW_VALUE;
        });
        const bool came = event != nullptr;
        std::free(event);
        return came;
    }

    xcb_get_property_reply_t* Property(bool remove, std::uint32_t longs) {
        return xcb_get_property_reply(connection_,
                                      xcb_get_property(connection_, remove ? 1 : 0, window_,
                                                       property_, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                                       longs),
                                      nullptr);
    }

    static void Append(xcb_get_property_reply_t* reply, QByteArray& bytes) {
        bytes.append(static_cast<const char*>(xcb_get_property_value(reply)),
                     xcb_get_property_value_length(reply));
    }

    // The first event that accept takes, within AnswerTime; nullptr when
    // none comes, the connection breaks or the read is stopped.
    template <typename Accept> xcb_generic_event_t* WaitFor(const Accept& accept) {
        const auto deadline = Clock::now() + AnswerTime;
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                if (accept(event))
                    return event;
                std::free(event);
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (xcb_connection_has_error(connection_) || stop_ || left.count() <= 0)
                return nullptr;
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(std::min<long>(left.count(), 50)));
        }
    }

    const std::atomic<bool>& stop_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = XCB_ATOM_NONE, property_ = XCB_ATOM_NONE, incr_ = XCB_ATOM_NONE;
    bool ok_ = false;
    bool draining_ = false;
};

// Runs on the reader's thread.
ClipboardData ReadFromX(XSelection& x, const QByteArray& ownFormat, std::size_t limit) {
    ClipboardData data;
    if (!x.Ok() || !x.HasOwner())
        return data;
    QByteArray bytes;
    std::vector<xcb_atom_t> offered;
    if (x.Fetch(x.Atom("TARGETS"), 64 * 1024, bytes) == ClipboardData::Status::Read) {
        offered.resize(static_cast<std::size_t>(bytes.size()) / sizeof(xcb_atom_t));
        std::memcpy(offered.data(), bytes.constData(), offered.size() * sizeof(xcb_atom_t));
    }
    const auto offers = [&](xcb_atom_t atom) {
        return atom != XCB_ATOM_NONE &&
               std::find(offered.begin(), offered.end(), atom) != offered.end();
    };
    if (const xcb_atom_t own = x.Atom(ownFormat.constData()); offers(own)) {
        data.status = x.Fetch(own, limit, data.cells);
        if (data.status == ClipboardData::Status::TooLarge)
            data.cells.clear();
        return data;
    }
    // Text: UTF-8 where the owner offers it (or says nothing of what it
    // offers), else Latin-1.
    const xcb_atom_t utf8 = x.Atom("UTF8_STRING");
    const bool latin1 = !offered.empty() && !offers(utf8) && offers(XCB_ATOM_STRING);
    data.status = x.Fetch(latin1 ? xcb_atom_t{XCB_ATOM_STRING} : utf8, limit, bytes);
    if (data.status == ClipboardData::Status::Read)
        data.text = latin1 ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
    return data;
}

} // namespace

ClipboardReader::ClipboardReader(const QString& ownFormat, qsizetype limit, QObject* parent)
    : QObject(parent), ownFormat_(ownFormat.toLatin1()), limit_(limit), inbox_(new CallInbox(this)),
      stop_(std::make_shared<std::atomic<bool>>(false)) {
    pool_.setMaxThreadCount(1);
}

ClipboardReader::~ClipboardReader() {
    *stop_ = true;
    pool_.waitForDone();
}

ClipboardData ClipboardReader::ReadThroughQt() const {
    ClipboardData result;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return result;
    // Sizes are looked at before anything is converted: what this program
    // put there is held as it was put, bytes or text.
    if (data->hasFormat(QString::fromLatin1(ownFormat_))) {
        result.cells = data->data(QString::fromLatin1(ownFormat_));
        if (result.cells.size() > limit_) {
            result.cells.clear();
            result.status = ClipboardData::Status::TooLarge;
            return result;
        }
        result.status = ClipboardData::Status::Read;
    }
    if (data->hasText()) {
        result.text = data->text();
        if (result.text.size() > limit_) {
            result.text.clear();
            result.cells.clear();
            result.status = ClipboardData::Status::TooLarge;
            return result;
        }
        result.status = ClipboardData::Status::Read;
    }
    return result;
}

bool ClipboardReader::Read(std::function<void(const ClipboardData&)> done) {
    if (busy_)
        return false;
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        QGuiApplication::clipboard()->ownsClipboard()) {
        busy_ = true;
        done(ReadThroughQt());
        busy_ = false;
        return true;
    }
    busy_ = true;
    StartTask(pool_, [this, done = std::move(done), format = ownFormat_,
                      limit = static_cast<std::size_t>(limit_), stop = stop_, inbox = inbox_] {
        XSelection x(*stop);
        ClipboardData data = ReadFromX(x, format, limit);
        // The answer goes at once; a transfer too large is drained after it.
        inbox->Post([done, data = std::move(data)] { done(data); });
        x.Drain();
        inbox->Post([this] { busy_ = false; });
    });
    return true;
}

} // namespace dovrane
