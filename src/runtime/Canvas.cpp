#include "Canvas.h"

#include "Colors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace dovrane {

namespace {

int ButtonCode(Qt::MouseButtons buttons) {
    int code = 0;
    if (buttons & Qt::LeftButton)
        code |= Canvas::LeftButton;
    if (buttons & Qt::RightButton)
        code |= Canvas::RightButton;
    if (buttons & Qt::MiddleButton)
        code |= Canvas::MiddleButton;
    return code;
}

int ShiftCode(Qt::KeyboardModifiers modifiers) {
    int code = 0;
    if (modifiers & Qt::ShiftModifier)
        code |= 1;
    if (modifiers & Qt::ControlModifier)
        code |= 2;
    if (modifiers & Qt::AltModifier)
        code |= 4;
    return code;
}

// a / b rounded down, also for a negative a (b > 0).
int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

constexpr int WheelNotch = 120; // eighths of a degree

} // namespace

Canvas::Canvas(QSize size, QWidget* parent) : QFrame(parent), image_(size, QImage::Format_RGB32) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(BorderWidth);
    setFixedSize(size.grownBy(QMargins(BorderWidth, BorderWidth, BorderWidth, BorderWidth)));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
    // A click or Tab gives the canvas the keyboard.
    setFocusPolicy(Qt::StrongFocus);
    image_.fill(ToQRgb(backColor_));
}

void Canvas::SetZoom(int zoom) {
    zoom = std::clamp(zoom, MinZoom, MaxZoom);
    if (zoom == zoom_)
        return;
    zoom_ = zoom;
    wheelTurned_ = 0;
    setFixedSize((image_.size() * zoom_)
                     .grownBy(QMargins(BorderWidth, BorderWidth, BorderWidth, BorderWidth)));
    update();
    TellCursor();
}

QPointF Canvas::ImagePoint(QPointF widget) const {
    const QPointF p = widget - ClientOrigin();
    if (zoom_ == 1)
        return p;
    return QPointF(std::floor(p.x() / zoom_), std::floor(p.y() / zoom_));
}

QPoint Canvas::ImagePixel(QPoint widget) const {
    const QPoint p = widget - ClientOrigin();
    return QPoint(FloorDiv(p.x(), zoom_), FloorDiv(p.y(), zoom_));
}

QRect Canvas::WidgetArea(const QRect& imageBox) const {
    if (imageBox.isEmpty())
        return {};
    return QRect(imageBox.topLeft() * zoom_ + ClientOrigin(), imageBox.size() * zoom_);
}

QRect Canvas::ImageBox(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) const {
    const std::int64_t left = std::max<std::int64_t>(std::min(x1, x2), 0);
    const std::int64_t top = std::max<std::int64_t>(std::min(y1, y2), 0);
    const std::int64_t right = std::min<std::int64_t>(std::max(x1, x2), image_.width() - 1);
    const std::int64_t bottom = std::min<std::int64_t>(std::max(y1, y2), image_.height() - 1);
    if (left > right || top > bottom)
        return {};
    return QRect(QPoint(static_cast<int>(left), static_cast<int>(top)),
                 QPoint(static_cast<int>(right), static_cast<int>(bottom)));
}

void Canvas::BoxChanged(const QRect& box) {
    if (batching_)
        changedBoxes_.push_back(box);
    else
        update(WidgetArea(box));
}

bool Canvas::FillBox(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                     std::int32_t color) {
    const QRect box = ImageBox(x1, y1, x2, y2);
    if (box.isEmpty())
        return false;

    const QRgb pixel = ToQRgb(color);
    const int l = box.left(), r = box.right(), t = box.top(), b = box.bottom();
    uchar* const bits = image_.bits();
    const auto stride = static_cast<std::size_t>(image_.bytesPerLine());
    // Rows are compared until one differs; from there on the rest of the
    // box is filled without comparing, which writes the same pixels. A row
    // whose first pixel differs needs no compare at all, as after a clear.
    // The compare and the fill are plain loops over a row that vectorise.
    bool changed = false;
    for (int y = t; y <= b; ++y) {
        QRgb* const row = reinterpret_cast<QRgb*>(bits + static_cast<std::size_t>(y) * stride);
        QRgb* const first = row + l;
        QRgb* const last = row + r + 1;
        if (!changed && *first == pixel) {
            QRgb difference = 0;
            for (const QRgb* p = first + 1; p != last; ++p)
                difference |= *p ^ pixel;
            if (difference == 0)
                continue;
        }
        changed = true;
        std::fill(first, last, pixel);
    }
    if (changed)
        BoxChanged(box);
    return changed;
}

bool Canvas::FillBoxes(const std::vector<Box>& boxes) {
    if (boxes.empty())
        return false;
    if (boxes.size() == 1)
        return FillBox(boxes[0].x1, boxes[0].y1, boxes[0].x2, boxes[0].y2, boxes[0].color);
    const QRect outer = ImageBox(boxes[0].x1, boxes[0].y1, boxes[0].x2, boxes[0].y2);
    if (outer.isEmpty())
        return false;

    // The picture is made apart, row by row of the outer box, then compared.
    const auto width = static_cast<std::size_t>(outer.width());
    layers_.assign(width * static_cast<std::size_t>(outer.height()), ToQRgb(boxes[0].color));
    for (std::size_t i = 1; i < boxes.size(); ++i) {
        const QRect box =
            ImageBox(boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2).intersected(outer);
        if (box.isEmpty())
            continue;
        const QRgb pixel = ToQRgb(boxes[i].color);
        for (int y = box.top(); y <= box.bottom(); ++y) {
            QRgb* const row = layers_.data() + static_cast<std::size_t>(y - outer.top()) * width;
            std::fill(row + (box.left() - outer.left()), row + (box.right() - outer.left() + 1),
                      pixel);
        }
    }

    uchar* const bits = image_.bits();
    const auto stride = static_cast<std::size_t>(image_.bytesPerLine());
    bool changed = false;
    for (int y = outer.top(); y <= outer.bottom(); ++y) {
        QRgb* const row =
            reinterpret_cast<QRgb*>(bits + static_cast<std::size_t>(y) * stride) + outer.left();
        const QRgb* const picture =
            layers_.data() + static_cast<std::size_t>(y - outer.top()) * width;
        if (!changed && std::equal(picture, picture + width, row))
            continue;
        changed = true;
        std::copy(picture, picture + width, row);
    }
    if (changed)
        BoxChanged(outer);
    return changed;
}

namespace {

// True when next can follow box in the rectangle list of a QRegion
// (QRegion::setRects): in the same band to its right, or in a band further
// down, with a gap in both cases, so that no merge is needed.
bool Follows(const QRect& box, const QRect& next) {
    if (next.top() == box.top() && next.bottom() == box.bottom())
        return next.left() > box.right() + 1;
    return next.top() > box.bottom() + 1;
}

} // namespace

void Canvas::UpdateChangedBoxes() {
    if (changedBoxes_.empty())
        return;
    // The boxes of a tick come in runs that are already in QRegion's order
    // (the grid's lines, then the bricks row by row), so each run becomes a
    // region at once, and the few runs are merged in pairs. A zoom keeps
    // that order and the gaps between the boxes.
    const std::size_t count = changedBoxes_.size();
    std::size_t start = 0;
    for (std::size_t i = 1; i <= count; ++i) {
        if (i < count && Follows(changedBoxes_[i - 1], changedBoxes_[i]))
            continue;
        for (std::size_t j = start; j < i; ++j)
            changedBoxes_[j] = WidgetArea(changedBoxes_[j]);
        changedRuns_.emplace_back();
        changedRuns_.back().setRects(changedBoxes_.data() + start, static_cast<int>(i - start));
        start = i;
    }
    for (std::size_t step = 1; step < changedRuns_.size(); step *= 2)
        for (std::size_t i = 0; i + step < changedRuns_.size(); i += 2 * step)
            changedRuns_[i] += changedRuns_[i + step];
    update(changedRuns_.front());
    changedRuns_.clear();
    changedBoxes_.clear();
}

void Canvas::Clear() {
    image_.fill(ToQRgb(backColor_));
    update(contentsRect());
}

void Canvas::SetBackColor(std::int32_t color) {
    backColor_ = color;
    Clear();
}

void Canvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect target = event->rect() & contentsRect();
    if (!target.isEmpty() && zoom_ == 1) {
        painter.drawImage(target, image_, target.translated(-ClientOrigin()));
    } else if (!target.isEmpty()) {
        // The image pixels whose blocks the target touches, each drawn
        // whole as a zoom x zoom block; the paint event's clip keeps what
        // lies outside the target.
        const QRect source =
            QRect(ImagePixel(target.topLeft()), ImagePixel(target.bottomRight())) & image_.rect();
        painter.drawImage(WidgetArea(source), image_, source);
    }
    if (!contentsRect().contains(event->rect()))
        drawFrame(&painter);
    painter.setClipRect(contentsRect());
    painter.translate(ClientOrigin());
    painter.scale(zoom_, zoom_);
    if (underlay_) {
        painter.save();
        underlay_(painter);
        painter.restore();
    }
    if (overlay_) {
        painter.save();
        overlay_(painter);
        painter.restore();
    }
    if (CursorShown()) {
        // White under black dots, so that it shows on any colour; one
        // screen pixel wide along the edges of the cells' blocks.
        const QRect box = WidgetArea(cursorBox_).adjusted(0, 0, -1, -1);
        painter.resetTransform();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 0));
        painter.drawRect(box);
        painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
        painter.drawRect(box);
    }
}

bool Canvas::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip:
        ShowToolTip(static_cast<QHelpEvent*>(event));
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: // the second press of a double click
        // The mouse takes over from the keyboard: the cursor's outline goes.
        if (cursorShown_) {
            cursorShown_ = false;
            UpdateArea(cursorBox_);
        }
        [[fallthrough]];
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        ReportMouse(static_cast<QMouseEvent*>(event));
        return true;
    default:
        return QFrame::event(event);
    }
}

void Canvas::ShowToolTip(QHelpEvent* help) {
    // Asked for by Qt once the pointer rests; nothing runs in between.
    const QPoint p = ImagePixel(help->pos());
    const QString text = toolTipSource_ && contentsRect().contains(help->pos())
                             ? toolTipSource_(p.x(), p.y())
                             : QString();
    if (text.isEmpty()) {
        QToolTip::hideText();
        help->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, this);
    }
}

void Canvas::ReportMouse(QMouseEvent* event) {
    const QPointF p = ImagePoint(event->position());
    held_ = ButtonCode(event->buttons());
    const int shift = ShiftCode(event->modifiers());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        emit MouseDown(ButtonCode(event->button()), shift, p.x(), p.y());
        break;
    case QEvent::MouseMove:
        emit MouseMove(held_, shift, p.x(), p.y());
        break;
    default:
        emit MouseUp(ButtonCode(event->button()), shift, p.x(), p.y());
        break;
    }
}

void Canvas::UpdateArea(const QRect& area) {
    update(WidgetArea(area));
}

void Canvas::TellCursor() {
    if (CursorShown())
        emit CursorShownAt(WidgetArea(cursorBox_));
}

void Canvas::SetCursorBox(const QRect& box) {
    if (box == cursorBox_)
        return;
    if (CursorShown())
        UpdateArea(cursorBox_);
    cursorBox_ = box;
    if (CursorShown())
        UpdateArea(cursorBox_);
    TellCursor();
}

void Canvas::ShowCursor() {
    if (cursorShown_)
        return;
    cursorShown_ = true;
    UpdateArea(cursorBox_);
    TellCursor();
}

void Canvas::keyPressEvent(QKeyEvent* event) {
    emit KeyDown(event->key(), ShiftCode(event->modifiers()));
}

void Canvas::keyReleaseEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat())
        emit KeyUp(event->key(), ShiftCode(event->modifiers()));
}

void Canvas::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    // Reached with the keyboard, the canvas shows where the keys act.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        cursorShown_ = true;
    UpdateArea(cursorBox_);
    TellCursor();
}

void Canvas::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    UpdateArea(cursorBox_);
}

void Canvas::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    // A wheel that turns in small steps (a touchpad) zooms once its turns
    // add up to a notch.
    const QPoint delta = event->angleDelta();
    wheelTurned_ += delta.y() != 0 ? delta.y() : delta.x();
    const int steps = wheelTurned_ / WheelNotch;
    wheelTurned_ -= steps * WheelNotch;
    event->accept();
    if (steps != 0)
        emit ZoomWheel(steps, event->position().toPoint());
}

} // namespace dovrane
