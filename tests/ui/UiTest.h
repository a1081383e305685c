// Helpers for the window tests: pixels of the kept canvas image, mouse
// events with exact button sets, and a dialog that answers from a script.
#pragma once

#include "Canvas.h"
#include "Colors.h"
#include "CommonDialog.h"
#include "Dovrane.h"
#include "FreshRedraw.h"
#include "MenuItem.h"
#include "StageDocument.h"
#include "Workspace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

namespace dovrane::test {

// A window's child by object name; fails the test where it is missing. The
// window comes as any pointer to it (raw or smart).
template <typename T, typename Window> T* Child(const Window& w, const char* name) {
    T* child = (&*w)->template findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}
template <typename Window> Canvas* CanvasOf(const Window& w) {
    return Child<Canvas>(w, "Picture1");
}
template <typename Window> StageDocument* DocumentOf(const Window& w) {
    return Child<StageDocument>(w, "Stage");
}
template <typename Window> Workspace* WorkspaceOf(const Window& w) {
    return Child<Workspace>(w, "Workspace");
}
template <typename Window> MenuItem* ItemOf(const Window& w, const char* name) {
    return Child<MenuItem>(w, name);
}
// Names the stage's file without writing it (a step, as an Open is).
template <typename Window> void SetPath(const Window& w, const QString& path) {
    StageDocument* document = DocumentOf(w);
    document->Replace(document->Table(), path);
}

inline std::int32_t Pixel(const Canvas* canvas, int x, int y) {
    return FromQColor(QColor(canvas->Image().pixel(x, y)));
}

// True when every pixel of the box (both corners included) has the colour.
inline bool BoxIs(const Canvas* canvas, int x1, int y1, int x2, int y2, std::int32_t color) {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (Pixel(canvas, x, y) != color)
                return false;
    return true;
}

inline Qt::MouseButtons QtButtons(int code) {
    Qt::MouseButtons b;
    if (code & 1)
        b |= Qt::LeftButton;
    if (code & 2)
        b |= Qt::RightButton;
    if (code & 4)
        b |= Qt::MiddleButton;
    return b;
}

// Sends a mouse event at client-area position (x, y) of the canvas.
inline void SendMouse(Canvas* canvas, QEvent::Type type, Qt::MouseButton button, int heldCode,
                      double x, double y, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF local = QPointF(x, y) + canvas->ClientOrigin();
    QMouseEvent event(type, local, canvas->mapToGlobal(local), button, QtButtons(heldCode),
                      modifiers);
    QApplication::sendEvent(canvas, &event);
}

inline void Press(Canvas* c, Qt::MouseButton button, double x, double y,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    SendMouse(c, QEvent::MouseButtonPress, button, static_cast<int>(button), x, y, modifiers);
}
inline void Move(Canvas* c, int heldCode, double x, double y) {
    SendMouse(c, QEvent::MouseMove, Qt::NoButton, heldCode, x, y);
}
inline void Release(Canvas* c, Qt::MouseButton button, double x, double y) {
    SendMouse(c, QEvent::MouseButtonRelease, button, 0, x, y);
}

// A file or colour dialog that answers from a queue and records what each
// show was given.
class ScriptedDialog : public CommonDialog {
  public:
    struct Answer {
        Result result = Result::Confirmed;
        QString fileName;       // for file dialogs
        std::int32_t color = 0; // for the colour dialog
    };
    struct Shown {
        QString kind; // "open", "save" or "color"
        bool cancelError;
        QString title, fileName, initDir, filter;
        std::int32_t color;
    };

    static inline std::deque<Answer> script;
    static inline std::vector<Shown> shown;

    static void Install() {
        script.clear();
        shown.clear();
        SetFactory([](QWidget*) { return std::make_unique<ScriptedDialog>(); });
    }

    Result ShowOpen() override { return Show(QStringLiteral("open")); }
    Result ShowSave() override { return Show(QStringLiteral("save")); }
    Result ShowColor() override { return Show(QStringLiteral("color")); }

  private:
    Result Show(const QString& kind) {
        shown.push_back({kind, CancelError, DialogTitle, FileName, InitDir, Filter, Color});
        if (script.empty())
            return Result::Cancelled;
        const Answer a = script.front();
        script.pop_front();
        if (a.result == Result::Confirmed) {
            if (kind == QLatin1String("color"))
                Color = a.color;
            else
                FileName = a.fileName;
        }
        return a.result;
    }
};

// Closes every message box that opens while it lives and keeps its text and
// the format its text is shown in: with the button whose caption is `press`
// where the box has one (an empty `press`, or "Esc", answers as the Esc key
// does), else as accepted.
class MessageCatcher {
  public:
    explicit MessageCatcher(QString pressing = {}) : press(std::move(pressing)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            texts << box->text();
            formats << box->textFormat();
            for (QAbstractButton* button : box->buttons())
                if (button->text() == press) {
                    button->click();
                    return;
                }
            if (press == QLatin1String("Esc"))
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->accept();
        });
        timer_.start(5);
    }
    QString press;
    QStringList texts;
    QList<Qt::TextFormat> formats;

  private:
    QTimer timer_;
};

} // namespace dovrane::test
