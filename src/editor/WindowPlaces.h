// Where Dovrane's windows stand. The editor and the palette open at their
// own places. A window that opens beside the editor (the play window, the
// difficulty window) is placed where it covers none of the others
// (PlaceWindow), again when it grows by itself, until the person moves or
// resizes it: from then on it opens where they left it, also after a restart
// (the settings, "windows/KEY/x", "y", "width", "height"). When the editor
// grows past its starting size, the windows it would cover make room, and
// they go back once it is at that size again.
//
// A move or resize that the window system reports once the window shows and
// that this program did not ask for is the person's. Qt reports the
// program's own as they are made (not spontaneous); the window system's late
// confirmations of them are told apart by the places and sizes the program
// gave each window lately, and what the window manager does as it maps a
// window comes before the window's first paint.
#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace dovrane {

struct PlacementScene;

class WindowPlaces : public QObject {
    Q_OBJECT
  public:
    static constexpr int SaveDelay = 500; // ms from the person's last move to the settings

    // Watches the editor's size from now on; `canvas` is the part of the
    // editor no window should cover.
    WindowPlaces(QWidget& editor, const QWidget& canvas);
    // Keeps the places the person gave that are not yet in the settings.
    ~WindowPlaces() override;

    // A new palette window, at the place it opens at: it goes back there
    // after making room for a grown editor. Its place is not kept.
    void AddPalette(QWidget& palette);
    // A window that opens beside the editor, before it shows (once for each
    // new window of the kind): placed each time it shows unless the person
    // placed it, remembered under `key`. A resizable window may name other
    // sizes it can take, in the order it prefers them: where its own size
    // finds no place clear of the other windows, it shows at the first of
    // them that does (at its own size where none does).
    void AddBeside(QWidget& window, const QString& key, const QList<QSize>& otherSizes = {});

    // The editor changed size: the windows it now covers move out of its way,
    // and those that did go back once it is at its starting size. The
    // editor's resize events call this, so a zoom only resizes the editor.
    void EditorResized();

    // Whether the person has placed the window kept under `key`, in this run
    // or an earlier one (and the place still lies on the screens).
    bool PlacedByPerson(const QString& key) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // A place the program gave a window: where its frame was sent and what
    // its client area became.
    struct Given {
        QPoint frame;
        QRect client;
    };
    struct Entry {
        QString key; // in the settings; empty for the palette
        QPointer<QWidget> window;
        bool resizable = false;
        QSize ownSize;              // the size it came with
        QList<QSize> otherSizes;    // sizes it may take where its own finds no clear place
        std::optional<QRect> kept;  // the frame's corner and client size the person left
        std::optional<QPoint> home; // the client's corner while the editor is at rest
        bool displaced = false;     // moved out of the grown editor's way
        bool exposed = false;       // painted since it last showed
        bool unsaved = false;
        std::deque<Given> given; // the latest first
    };

    Entry* Find(const QObject* window);
    Entry& Add(QWidget& window, const QString& key);
    void Showing(Entry& e);
    void Changed(Entry& e, QEvent& event);
    void PlaceByRule(Entry& e);
    // Gives a window that shows the first of its sizes that has a place
    // clear of the others, and that place.
    void PlaceAtFittingSize(Entry& e);
    // Moves or resizes the window as the program, noting what it gave.
    void MoveFrame(Entry& e, QPoint frame);
    void Note(Entry& e, std::optional<QPoint> frame = std::nullopt);
    bool GivenByProgram(const Entry& e) const;
    // Makes room for the editor if it is grown and covers the window's home.
    void MakeRoom(Entry& e);
    PlacementScene Scene(const QWidget& except) const;
    QMargins FrameMargins(const QWidget& window) const;
    std::optional<QRect> ReadKept(const QString& key, bool resizable) const;
    void SaveKept();

    QWidget& editor_;
    const QWidget& canvas_;
    QSize restSize_; // the editor's client size at the start
    std::vector<std::unique_ptr<Entry>> entries_;
    QTimer saveTimer_;
    bool busy_ = false; // placing a window: its own events are the program's
};

} // namespace dovrane
