// The drawing surface of the editor: a sunken frame around a kept image of
// the size its owner gives. What is drawn stays until it is cleared or
// painted over, so a repaint only copies the part of the image that the
// system asks for.
#pragma once

#include <QFrame>
#include <QImage>
#include <QRegion>
#include <QSize>

class QHelpEvent;
class QMouseEvent;
class QPainter;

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

    // A canvas whose client area, and image, is `size` pixels.
    explicit Canvas(QSize size, QWidget* parent = nullptr);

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

    // Drawn over the kept image on every repaint (client-area pixels), for
    // what is shown but is not part of the picture, as a tool's preview.
    using Overlay = std::function<void(QPainter&)>;
    void SetOverlay(Overlay overlay) { overlay_ = std::move(overlay); }
    // A second layer of the same kind, drawn under the overlay: figures
    // shown over the bricks, as the heat map, beneath a tool's preview.
    void SetUnderlay(Overlay underlay) { underlay_ = std::move(underlay); }
    // Asks for a client-area rectangle to be painted again.
    void UpdateArea(const QRect& area);

    // Where the canvas's tooltips come from: the text for a client-area
    // pixel, or an empty text for no tooltip there.
    using ToolTipSource = std::function<QString(int x, int y)>;
    void SetToolTipSource(ToolTipSource source) { toolTipSource_ = std::move(source); }
    QPoint ClientOrigin() const { return contentsRect().topLeft(); }

  signals:
    // Button: the button pressed (1, 2 or 4). X, Y: client-area position.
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

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void UpdateChangedBoxes();
    bool CursorShown() const { return cursorShown_ && hasFocus() && !cursorBox_.isEmpty(); }
    void ShowToolTip(QHelpEvent* help);
    // Reports a mouse press, move or release with the button codes.
    void ReportMouse(QMouseEvent* event);

    QImage image_;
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
};

} // namespace dovrane
