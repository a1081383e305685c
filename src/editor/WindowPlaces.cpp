/*
 * Keeps one Entry per watched window and learns from that window's events where it should stand.
 * The event filter on the editor and on each window sends Show, Paint, Hide, Move and Resize
 * events to Showing and Changed. Each place the program gives is recorded in the entry's given
 * list, and busy_ is held while giving it, so that later reports can be told apart from the
 * person's. A person's move sets kept and starts the single-shot save timer. MakeRoom moves
 * windows aside from a grown editor and back to their home.
 */
#include "WindowPlaces.h"

#include "Placement.h"
#include "StoredSettings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <algorithm>

namespace dovrane {

namespace {

// Places the program gave a window that its window system may still confirm.
constexpr std::size_t GivenKept = 8;
// Settings outside these ranges are not a place on any screen.
constexpr int FarthestCorner = 1'000'000;
// A kept width or height outside 1 to LargestSide makes the whole kept place unread.
constexpr int LargestSide = 100'000;

QString Group(const QString& key) {
    return QStringLiteral("windows/") + key;
}

// Equal minimum and maximum sizes mean a fixed size, so only the window's place is kept, not its
// size.
bool Resizable(const QWidget& window) {
    return window.minimumSize() != window.maximumSize();
}

// Placing uses the areas free of panels and docks; a kept place is checked against the whole
// screens instead.
QList<QRect> AvailableAreas() {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

QList<QRect> ScreenAreas() {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->geometry();
    return areas;
}

} // namespace

// restSize_ is the editor's size when this is made, the size past which MakeRoom counts the editor
// as grown. Parenting to the editor lets Qt delete this object with it.
WindowPlaces::WindowPlaces(QWidget& editor, const QWidget& canvas)
    : QObject(&editor), editor_(editor), canvas_(canvas), restSize_(editor.size()) {
    editor_.installEventFilter(this);
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(SaveDelay);
    connect(&saveTimer_, &QTimer::timeout, this, &WindowPlaces::SaveKept);
}

// Writes out any pending place, so a move made less than SaveDelay before the end still reaches
// the settings.
WindowPlaces::~WindowPlaces() {
    SaveKept();
}

WindowPlaces::Entry* WindowPlaces::Find(const QObject* window) {
    for (const auto& e : entries_)
        if (e->window == window)
            return e.get();
    return nullptr;
}

// Reuses the entry with the same key, so a new window of a kind keeps a place the person gave its
// predecessor in this run. All palettes share the one entry with the empty key.
WindowPlaces::Entry& WindowPlaces::Add(QWidget& window, const QString& key) {
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [&key](const auto& e) { return e->key == key; });
    if (found == entries_.end()) {
        found = entries_.insert(entries_.end(), std::make_unique<Entry>());
        (*found)->key = key;
    }
    Entry& e = **found;
    e.window = &window;
    e.resizable = Resizable(window);
    // A place kept in this run stands; else the settings may hold one.
    if (!key.isEmpty() && !e.kept)
        e.kept = ReadKept(key, e.resizable);
    // These described the former window of this entry, so they start over for the new one.
    e.home.reset();
    e.displaced = false;
    e.exposed = false;
    e.given.clear();
    window.installEventFilter(this);
    return e;
}

void WindowPlaces::AddPalette(QWidget& palette) {
    Entry& e = Add(palette, QString());
    // It starts at its own place every time: the person's last place for
    // an earlier palette is not kept.
    e.kept.reset();
    // The palette's registered place becomes its home, the place MakeRoom sends it back to.
    e.home = palette.geometry().topLeft();
    Note(e);
    // A palette that is already visible has had its Show, so room is made for it now.
    if (palette.isVisible())
        MakeRoom(e);
}

void WindowPlaces::AddBeside(QWidget& window, const QString& key, const QList<QSize>& otherSizes) {
    Q_ASSERT(!key.isEmpty());
    Entry& e = Add(window, key);
    e.ownSize = window.size();
    // A fixed-size window cannot take other sizes, so they are dropped.
    e.otherSizes = e.resizable ? otherSizes : QList<QSize>();
}

// Showing resets kept when the place is off the screens, so this turns false for such a window
// once it shows.
bool WindowPlaces::PlacedByPerson(const QString& key) const {
    for (const auto& e : entries_)
        if (e->key == key)
            return e->kept.has_value();
    return false;
}

bool WindowPlaces::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &editor_) {
        // The editor's resizes before it shows do not move any window.
        if (event->type() == QEvent::Resize && editor_.isVisible())
            EditorResized();
        return false;
    }
    Entry* e = Find(watched);
    // Events the program causes itself while busy_ is set are skipped; MoveFrame and Note record
    // them instead.
    if (!e || busy_)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        // Only the program's own show places the window. A show the window system reports, such as
        // a restore, leaves the window where it is.
        if (!event->spontaneous())
            Showing(*e);
        break;
    case QEvent::Paint:
        // After the first paint, a spontaneous move that the program did not give is taken as the
        // person's.
        e->exposed = true;
        break;
    case QEvent::Hide:
        // A pending save is written at once when the window hides, instead of waiting for the
        // timer.
        if (saveTimer_.isActive())
            SaveKept();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        Changed(*e, *event);
        break;
    default:
        break;
    }
    return false;
}

void WindowPlaces::Showing(Entry& e) {
    QWidget& window = *e.window;
    e.exposed = false;
    if (!e.key.isEmpty()) {
        // The place the person left, unless it is no longer on the screens.
        if (e.kept) {
            // A fixed-size window was kept with a (0,0) size, so its current size is used.
            const QSize size = e.resizable ? e.kept->size() : window.size();
            const QRect frame(e.kept->topLeft(), size.grownBy(FrameMargins(window)));
            if (LiesOnScreens(ScreenAreas(), frame)) {
                busy_ = true;
                if (e.resizable)
                    window.resize(size);
                window.move(e.kept->topLeft());
                busy_ = false;
                // kept holds the frame's corner, which move() sets for a top-level window, so that
                // corner is the one noted.
                Note(e, e.kept->topLeft());
            } else {
                e.kept.reset();
            }
        }
        if (!e.kept)
            PlaceAtFittingSize(e);
        // Whether placed by the person or by rule, this is now the window's place while the editor
        // is at rest.
        e.home = window.geometry().topLeft();
        e.displaced = false;
    }
    MakeRoom(e);
}

void WindowPlaces::Changed(Entry& e, QEvent& event) {
    QWidget& window = *e.window;
    if (!event.spontaneous()) {
        // The program's own: a place given, or the window's own new size.
        Note(e);
        // When a window not placed by the person changes its own size while shown, it is placed
        // again by rule. Home follows only when the window is not displaced, so a place beside the
        // grown editor is never taken as home.
        if (event.type() == QEvent::Resize && window.isVisible() && !e.key.isEmpty() && !e.kept) {
            PlaceByRule(e);
            if (!e.displaced)
                e.home = window.geometry().topLeft();
        }
        return;
    }
    // A late confirmation of a place the program gave matches an entry in given and is ignored.
    if (!window.isVisible() || GivenByProgram(e))
        return;
    if (!e.exposed) {
        // The window manager's, as it maps the window: the program's place
        // as the desktop adjusted it.
        Note(e);
        if (!e.displaced)
            e.home = window.geometry().topLeft();
        return;
    }
    // The person's: the window belongs there from now on.
    e.home = window.geometry().topLeft();
    e.displaced = false;
    if (e.key.isEmpty())
        return;
    // The frame's corner together with the client size, the form that ReadKept returns and Showing
    // applies.
    e.kept = QRect(window.frameGeometry().topLeft(), window.size());
    e.unsaved = true;
    // Each move restarts the timer, so the save happens SaveDelay after the last move of a drag.
    saveTimer_.start();
}

void WindowPlaces::PlaceByRule(Entry& e) {
    QWidget& window = *e.window;
    const QSize frame = window.size().grownBy(FrameMargins(window));
    MoveFrame(e, PlaceWindow(Scene(window), frame));
}

void WindowPlaces::PlaceAtFittingSize(Entry& e) {
    QWidget& window = *e.window;
    if (!e.otherSizes.isEmpty()) {
        const QMargins margins = FrameMargins(window);
        const PlacementScene scene = Scene(window);
        QSize size = e.ownSize;
        // Tries the own size first, then the others in order. For sizes [own, A, B], where own
        // finds no clear place and A does, A is used. Where none does, size stays ownSize.
        for (const QSize& other : QList<QSize>{e.ownSize} + e.otherSizes) {
            const QSize frame = other.grownBy(margins);
            if (PlaceIsClear(scene, QRect(PlaceWindow(scene, frame), frame))) {
                size = other;
                break;
            }
        }
        busy_ = true;
        window.resize(size);
        busy_ = false;
    }
    PlaceByRule(e);
}

void WindowPlaces::MoveFrame(Entry& e, QPoint frame) {
    busy_ = true;
    e.window->move(frame);
    busy_ = false;
    Note(e, frame);
}

void WindowPlaces::Note(Entry& e, std::optional<QPoint> frame) {
    const QWidget& window = *e.window;
    // The frame corner defaults to the current one. The newest entry is put in front, and the
    // oldest is dropped past GivenKept.
    e.given.push_front({frame.value_or(window.frameGeometry().topLeft()), window.geometry()});
    if (e.given.size() > GivenKept)
        e.given.pop_back();
}

bool WindowPlaces::GivenByProgram(const Entry& e) const {
    const QWidget& window = *e.window;
    const QRect client = window.geometry();
    const QPoint frame = window.frameGeometry().topLeft();
    return std::any_of(e.given.begin(), e.given.end(), [&](const Given& g) {
        // A confirmation may report the exact client rectangle, or the frame corner the program
        // sent with the same client size; either one counts as given.
        return g.client == client || (g.frame == frame && g.client.size() == client.size());
    });
}

void WindowPlaces::EditorResized() {
    for (const auto& e : entries_)
        if (e->window && e->window->isVisible())
            MakeRoom(*e);
}

void WindowPlaces::MakeRoom(Entry& e) {
    QWidget& window = *e.window;
    // A window with no home has not been placed yet, and nothing moves while the editor is hidden.
    if (!e.home || !editor_.isVisible())
        return;
    const QSize size = editor_.size();
    // Either side growing counts. At rest 640×480, an editor of 1290×480 is grown.
    const bool grown = size.width() > restSize_.width() || size.height() > restSize_.height();
    const QRect editor = editor_.frameGeometry();
    const QMargins margins = FrameMargins(window);
    // home is the client's corner, so the margins are taken off to get the frame rectangle that
    // the editor is tested against.
    const QRect home(*e.home - QPoint(margins.left(), margins.top()),
                     window.size().grownBy(margins));
    if (grown && editor.intersects(home)) {
        // A window already moved aside stays where it is unless the editor now covers it there
        // too.
        if (!e.displaced || editor.intersects(window.frameGeometry())) {
            PlaceByRule(e);
            e.displaced = true;
        }
    } else if (e.displaced) {
        MoveFrame(e, home.topLeft());
        e.displaced = false;
    }
}

PlacementScene WindowPlaces::Scene(const QWidget& except) const {
    PlacementScene scene;
    scene.screens = AvailableAreas();
    scene.editor = editor_.frameGeometry();
    // The canvas in global coordinates, in the same space as the frame geometries.
    scene.canvas = QRect(canvas_.mapToGlobal(QPoint(0, 0)), canvas_.size());
    for (const auto& e : entries_) {
        const QWidget* window = e->window;
        if (!window || window == &except || !window->isVisible())
            continue;
        // The palette goes into its own slot; every other visible window counts as one of the
        // others.
        if (e->key.isEmpty())
            scene.palette = window->frameGeometry();
        else
            scene.others << window->frameGeometry();
    }
    return scene;
}

QMargins WindowPlaces::FrameMargins(const QWidget& window) const {
    // A window that has not shown yet has no frame; it will get one like
    // the editor's.
    const QWidget& framed = window.isVisible() ? window : editor_;
    const QRect frame = framed.frameGeometry();
    const QRect client = framed.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

std::optional<QRect> WindowPlaces::ReadKept(const QString& key, bool resizable) const {
    QSettings settings;
    settings.beginGroup(Group(key));
    const auto x = StoredInt(settings, QStringLiteral("x"), -FarthestCorner, FarthestCorner);
    const auto y = StoredInt(settings, QStringLiteral("y"), -FarthestCorner, FarthestCorner);
    if (!x || !y)
        return std::nullopt;
    // A fixed-size window is kept with a (0,0) size, which Showing ignores for such windows.
    QSize size(0, 0);
    if (resizable) {
        const auto width = StoredInt(settings, QStringLiteral("width"), 1, LargestSide);
        const auto height = StoredInt(settings, QStringLiteral("height"), 1, LargestSide);
        if (!width || !height)
            return std::nullopt;
        size = QSize(*width, *height);
    }
    return QRect(QPoint(*x, *y), size);
}

void WindowPlaces::SaveKept() {
    saveTimer_.stop();
    QSettings settings;
    for (const auto& e : entries_) {
        // Only places the person gave since the last save are written.
        if (!e->unsaved || !e->kept)
            continue;
        e->unsaved = false;
        settings.beginGroup(Group(e->key));
        settings.setValue(QStringLiteral("x"), e->kept->x());
        settings.setValue(QStringLiteral("y"), e->kept->y());
        // Size keys left over from when the window was resizable are removed.
        if (!e->resizable) {
            settings.remove(QStringLiteral("width"));
            settings.remove(QStringLiteral("height"));
        } else {
            settings.setValue(QStringLiteral("width"), e->kept->width());
            settings.setValue(QStringLiteral("height"), e->kept->height());
        }
        settings.endGroup();
    }
}

} // namespace dovrane
