// The zoom of the View menu: the canvas at 1x to 4x, the client area laid
// out around it, and the window fitted to it and to the screen; and the
// steps through the set of the stage's folder.
#include "Dovrane.h"

#include "FormControls.h"
#include "MenuItem.h"
#include "StageSet.h"
#include "StoredSettings.h"

#include <QFileInfo>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QShowEvent>

#include <algorithm>

namespace dovrane {

namespace {
const QString ZoomKey = QStringLiteral("editor/zoom");
} // namespace

QSize Dovrane::ClientSizeAt(int zoom) {
    // As at 1x: the frame CanvasLeft and CanvasTop in with 2 px to its
    // right, the hint line 3 px below it in the last HintHeight px.
    const int frameWidth = CanvasWidth * zoom + 2 * Canvas::BorderWidth;
    const int frameHeight = CanvasHeight * zoom + 2 * Canvas::BorderWidth;
    return QSize(CanvasLeft + frameWidth + 2, CanvasTop + frameHeight + 3 + HintHeight);
}

void Dovrane::zoomIn_Click() {
    SetZoom(zoom_ + 1);
}

void Dovrane::zoomOut_Click() {
    SetZoom(zoom_ - 1);
}

void Dovrane::actualSize_Click() {
    SetZoom(1);
}

void Dovrane::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The zoom kept from the last run applies once the window shows, so
    // that the windows beside it make room for it as for any zoom.
    if (zoomRead_)
        return;
    zoomRead_ = true;
    const QSettings settings;
    if (const std::optional<int> kept =
            StoredInt(settings, ZoomKey, Canvas::MinZoom, Canvas::MaxZoom))
        SetZoom(*kept);
}

void Dovrane::SetZoom(int zoom) {
    zoom = std::clamp(zoom, Canvas::MinZoom, Canvas::MaxZoom);
    zoomIn->Action()->setEnabled(zoom < Canvas::MaxZoom);
    zoomOut->Action()->setEnabled(zoom > Canvas::MinZoom);
    if (zoom == zoom_)
        return;
    zoom_ = zoom;
    QSettings().setValue(ZoomKey, zoom_);

    // Moving the canvas between the client area and the view takes the
    // keyboard from it; it gets it back.
    const bool focused = Picture1->hasFocus();
    Picture1->SetZoom(zoom_);
    if (zoom_ == 1) {
        if (view_) {
            // The view goes: at 1x the window holds what it always did.
            view_->takeWidget();
            Picture1->setParent(client_);
            Picture1->show();
            view_->hide();
            view_->deleteLater();
            view_ = nullptr;
        }
        // The fixed layout, exactly as it has always been.
        client_->setFixedSize(ClientWidth, ClientHeight);
        Picture1->move(CanvasLeft, CanvasTop);
        Label1->move(HintLeft, HintTop);
    } else {
        if (!view_) {
            view_ = new QScrollArea(client_);
            view_->setObjectName(QStringLiteral("CanvasView"));
            view_->setFrameShape(QFrame::NoFrame); // the canvas has its own
            view_->setFocusPolicy(Qt::NoFocus);    // Tab goes on to the canvas
            view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            view_->setWidget(Picture1);
            // The canvas paints every pixel itself; a fill under it would
            // only cost time.
            Picture1->setAutoFillBackground(false);
            view_->show();
        }
        // Resizable from the 1x size up to the size that shows the whole
        // canvas.
        const QSize whole = ClientSizeAt(zoom_);
        client_->setMinimumSize(ClientWidth, ClientHeight);
        client_->setMaximumSize(whole);
        LayOutClient();
    }
    if (focused)
        Picture1->setFocus();
    FitWindow();
}

void Dovrane::LayOutClient() {
    if (zoom_ == 1 || !view_)
        return;
    // The view takes what the client area has for the canvas, up to the
    // canvas's own size; the hint line follows 3 px below it.
    const QSize room = client_->size() - QSize(CanvasLeft + 2, CanvasTop + 3 + HintHeight);
    const QSize shown = Picture1->size().boundedTo(room).expandedTo(QSize(0, 0));
    view_->setGeometry(QRect(QPoint(CanvasLeft, CanvasTop), shown));
    Label1->move(HintLeft, CanvasTop + shown.height() + 3);
}

void Dovrane::FitWindow() {
    const int menuHeight = menuBar()->sizeHint().height();
    const QPoint place = pos();
    if (zoom_ == 1) {
        resize(ClientWidth, ClientHeight + menuHeight);
        // Back where it stood before a zoom moved it, unless it was moved since.
        if (placeBeforeZoom_ && place == placeZoomGave_)
            move(*placeBeforeZoom_);
        placeBeforeZoom_.reset();
        return;
    }
    // The frame's margins as the window system draws them (none before the
    // window first shows).
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                           frame.right() - inner.right(), frame.bottom() - inner.bottom());
    const QScreen* const shownOn = screen();
    const QRect available = shownOn ? shownOn->availableGeometry() : QRect(place, QSize(1, 1));
    const QSize room = available.size().shrunkBy(margins) - QSize(0, menuHeight);
    const QSize client = ClientSizeAt(zoom_).boundedTo(room).expandedTo(client_->minimumSize());
    resize(client.width(), client.height() + menuHeight);
    // Moved up and to the left as far as it needs to stay on the screen.
    const QSize outer = size().grownBy(margins);
    QPoint corner = frameGeometry().topLeft();
    corner.setX(
        std::max(std::min(corner.x(), available.right() + 1 - outer.width()), available.left()));
    corner.setY(
        std::max(std::min(corner.y(), available.bottom() + 1 - outer.height()), available.top()));
    if (corner != frameGeometry().topLeft()) {
        if (!placeBeforeZoom_)
            placeBeforeZoom_ = place;
        move(corner);
        placeZoomGave_ = pos();
    }
}

void Dovrane::StepThroughSet(int step) {
    const QString path = CurrentPath();
    if (path.isEmpty())
        return;
    // The set as its folder holds it now: another program may have added,
    // removed or reordered stages since the list last read it.
    const QFileInfo file(path);
    const StageSet set = ReadStageSet(file.absolutePath());
    const qsizetype at = set.stages.indexOf(file.fileName());
    if (at < 0)
        return;
    const qsizetype next = at + step;
    if (next < 0 || next >= set.stages.size())
        return;
    OpenStage(set.PathOf(set.stages[next]));
}

void Dovrane::WheelZoom(int steps, QPoint pointer) {
    // The point of the stage under the pointer, to the fraction of a pixel.
    const QPointF stage = QPointF(pointer - Picture1->ClientOrigin()) / zoom_;
    const QPoint global = Picture1->mapToGlobal(pointer);
    SetZoom(zoom_ + steps);
    if (zoom_ == 1 || !view_)
        return;
    const QPointF now = stage * zoom_ + QPointF(Picture1->ClientOrigin());
    const QPoint inView = view_->viewport()->mapFromGlobal(global);
    view_->horizontalScrollBar()->setValue(qRound(now.x()) - inView.x());
    view_->verticalScrollBar()->setValue(qRound(now.y()) - inView.y());
}

} // namespace dovrane
