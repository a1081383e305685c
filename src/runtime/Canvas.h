// The drawing surface of the editor: a sunken frame around a kept image of
// the size its owner gives. What is drawn stays until it is cleared or
// painted over, so a repaint only copies the part of the image that the
// system asks for. The image shows at a zoom of 1 to 4: each of its pixels
// as a k x k block of the widget. Everything the canvas tells and is told
// (mouse positions, tooltips, boxes to repaint, overlays) is in image
// pixels, whatever the zoom.
#pragma once

#include <QFrame>
#include <QImage>
#include <QRegion>
#include <QSize>

class QHelpEvent;
class QMouseEvent;
class QPainter;
class QWheelEvent;

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace dovrane {

class Canvas : public QFrame {
    Q_OBJECT
  public:
    static constexpr int BorderWidth = 2;

    // Mouse button codes as the handlers see them.
    enum Button { LeftButton = 1, RightButton = 2, MiddleButton = 4 };
    // Shift codes: 1 Shift, 2 Ctrl, 4 Alt.

    static constexpr int MinZoom = 1;
    static constexpr int MaxZoom = 4;

    // A canvas whose client area, and image, is `size` pixels.
    explicit Canvas(QSize size, QWidget* parent = nullptr);

    // Each image pixel shows as a zoom x zoom block (1 to 4; others are
    // taken to the nearest); the widget takes the size that needs.
    void SetZoom(int zoom);
    int Zoom() const { return zoom_; }
    // The image pixel shown at a widget position: at 1x the client-area
    // position as it is, above it the pixel whose block holds the position
    // (floor of the client-area position / zoom).
    QPointF ImagePoint(QPointF widget) const;
    QPoint ImagePixel(QPoint widget) const;
    // Where an image box shows in the widget.
    QRect WidgetArea(const QRect& imageBox) const;

    // While an UpdateBatch lives, the boxes that FillBox changes are asked to
    // be repainted together when it ends, as one region. Asked for one by
    // one, each box costs Qt a union with every box before it: 0.6 ms for the
    // 535 boxes of a full stage with its grid.
    class UpdateBatch {
      public:
        explicit UpdateBatch(Canvas& canvas) : canvas_(canvas) { canvas_.batching_ = true; }
        ~UpdateBatch() {
            canvas_.batching_ = false;
            canvas_.UpdateChangedBoxes();
        }
        UpdateBatch(const UpdateBatch&) = delete;
        UpdateBatch& operator=(const UpdateBatch&) = delete;

      private:
        Canvas& canvas_;
    };

    // Every pixel from (x1, y1) to (x2, y2), both corners included, takes the
    // colour (0x00BBGGRR). The corners may come in any order and lie anywhere:
    // the box is clipped to the image. Returns true if any pixel changed;
    // only changed boxes are repainted.
    bool FillBox(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                 std::int32_t color);

    // Boxes drawn one over another, as FillBox each in turn, the first holding
    // the rest (what lies outside it is left out), written only where the
    // finished picture differs from what the image shows: a brick with its
    // hardness written on it that is already there changes nothing, where
    // filling the brick and then its digits would change both every time.
    // Returns true if any pixel changed; the first box is then repainted.
    struct Box {
        std::int64_t x1, y1, x2, y2;
        std::int32_t color;
    };
    bool FillBoxes(const std::vector<Box>& boxes);

    // The whole image takes the background colour.
    void Clear();

    std::int32_t BackColor() const { return backColor_; }
    // Sets the background colour and clears the image to it.
    void SetBackColor(std::int32_t color);

    const QImage& Image() const { return image_; }
    // The buttons held after the last mouse event the canvas received.
    int ButtonsHeld() const { return held_; }

    // The keyboard cursor: a one-pixel dotted outline along the edges of
    // the box (both corners included), drawn over the kept image, never
    // into it. It shows while the canvas has the keyboard focus and the
    // keyboard is in use: from ShowCursor or a Tab into the canvas until the
    // next mouse press on it, so that a click leaves the cell as it was.
    void SetCursorBox(const QRect& box);
    void ShowCursor();

    // Drawn over the kept image on every repaint, for what is shown but is
    // not part of the picture, as a tool's preview. The painter works in
    // image pixels, scaled by the zoom: a filled box shows as the same box
    // of the image would. A line drawn with a cosmetic pen stays one screen
    // pixel wide (see PaintOutline).
    using Overlay = std::function<void(QPainter&)>;
    void SetOverlay(Overlay overlay) { overlay_ = std::move(overlay); }
    // A second layer of the same kind, drawn under the overlay: figures
    // shown over the bricks, as the heat map, beneath a tool's preview.
    void SetUnderlay(Overlay underlay) { underlay_ = std::move(underlay); }
    // Asks for an image rectangle to be painted again.
    void UpdateArea(const QRect& area);

    // Where the canvas's tooltips come from: the text for an image pixel,
    // or an empty text for no tooltip there.
    using ToolTipSource = std::function<QString(int x, int y)>;
    void SetToolTipSource(ToolTipSource source) { toolTipSource_ = std::move(source); }
    QPoint ClientOrigin() const { return contentsRect().topLeft(); }

  signals:
    // Button: the button pressed (1, 2 or 4). X, Y: image position (see
    // ImagePoint).
    void MouseDown(int button, int shift, double x, double y);
    // Button: the set of buttons held. Keeps coming while a button pressed on
    // the canvas is held, also outside it.
    void MouseMove(int button, int shift, double x, double y);
    // Button: the button released; shift as above. Buttons still held are
    // not reported here: the next MouseMove tells them.
    void MouseUp(int button, int shift, double x, double y);
    // A key pressed or let go while the canvas has the keyboard focus: the
    // key (Qt::Key) and the shift codes as above.
    void KeyDown(int key, int shift);
    void KeyUp(int key, int shift);
    // The wheel turned with Ctrl held over the canvas: steps up (+) or down
    // (-), one for each notch; at: the pointer's widget position. A wheel
    // without Ctrl goes on to the parent, which may scroll.
    void ZoomWheel(int steps, QPoint at);
    // The keyboard cursor shows at this widget area: a view that scrolls
    // brings it into sight.
    void CursorShownAt(const QRect& area);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    // The box from (x1, y1) to (x2, y2), corners in any order, clipped to
    // the image; empty when none of it lies in the image.
    QRect ImageBox(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) const;
    // Asks for a changed image box to be repainted, now or at the batch's end.
    void BoxChanged(const QRect& box);
    void UpdateChangedBoxes();
    bool CursorShown() const { return cursorShown_ && hasFocus() && !cursorBox_.isEmpty(); }
    void ShowToolTip(QHelpEvent* help);
    // Reports a mouse press, move or release with the button codes.
    void ReportMouse(QMouseEvent* event);
    // Tells a view where the cursor is, while it shows.
    void TellCursor();

    QImage image_;
    int zoom_ = 1;
    int wheelTurned_ = 0; // eighths of a degree towards the next notch
    std::int32_t backColor_ = 0x00FFFFFF;
    bool batching_ = false;
    int held_ = 0;
    QRect cursorBox_;
    bool cursorShown_ = false;
    Overlay overlay_;
    Overlay underlay_;
    ToolTipSource toolTipSource_;
    // The boxes changed in the current batch, in the order they changed, and
    // room for the regions made of them.
    std::vector<QRect> changedBoxes_;
    std::vector<QRegion> changedRuns_;
    std::vector<QRgb> layers_; // FillBoxes's picture before it is compared
};

} // namespace dovrane
