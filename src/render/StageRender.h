// A stage painted as the editor's canvas shows it, without a window: the
// boxes one redraw tick paints, and a fresh image made of them.
#pragma once

#include "Brick.h"
#include "HardnessDigits.h"

#include <QImage>

#include <cstdint>

namespace dovrane {

// The picture is the whole canvas, grid lines included.
inline constexpr int StageImageWidth = CanvasWidth;        // 361
inline constexpr int StageImageHeight = CanvasHeight;      // 401
inline constexpr std::int32_t StageBackColor = 0x00BF9268; // 0x00BBGGRR
inline constexpr std::int32_t StageGridColor = 0x00FFFF00; // cyan

// What a picture of the stage shows besides the bricks.
struct RenderOptions {
    bool grid = false;     // the grid lines, as while the editor's grid item is checked
    bool hardness = false; // each brick's hardness written on it, as its item shows it
};

// A filled box: every pixel from (x1, y1) to (x2, y2), both corners
// included, in a 0x00BBGGRR colour. The corners come in any order and may
// lie anywhere; whoever fills the box clips it to the image.
struct StageBox {
    std::int64_t x1, y1, x2, y2;
    std::int32_t color;
    bool onBrick; // a run of the hardness digits of the brick just before, inside its box
};

// Calls sink(box) for every box of one redraw tick, in the order they are
// painted: with the grid on, its 13 vertical lines (x = 0, 30, ..., 360) and
// 41 horizontal ones (y = 0, 10, ..., 400); then the brick of every slot 0
// to 480 whose Hardness is not 0, in slot order, as the box BoxOf gives: one
// pixel in from its X and Y, (X + 1, Y + 1) to (X + Width - 1, Y + Height - 1),
// in 64 bits since these can leave the 16-bit range. With the hardness on, each brick is
// followed by the runs of pixels of its hardness in digits (HardnessDigits.h),
// so that a later brick covers an earlier one's number as it covers the
// brick.
template <typename Sink>
void ForEachStageBox(const BrickTable& table, const RenderOptions& options, Sink&& sink) {
    if (options.grid) {
        for (int x = 0; x <= GridPixelWidth; x += CellWidth)
            sink(StageBox{x, 0, x, GridPixelHeight, StageGridColor, false});
        for (int y = 0; y <= GridPixelHeight; y += CellHeight)
            sink(StageBox{0, y, GridPixelWidth, y, StageGridColor, false});
    }
    for (const Brick& b : table) {
        if (b.Hardness == 0)
            continue;
        const PaintedBox box = BoxOf(b);
        sink(StageBox{box.left, box.top, box.right, box.bottom, b.Color, false});
        if (options.hardness) {
            const std::int32_t ink = DigitColorOn(b.Color);
            ForEachDigitRun(
                b.Hardness, box,
                [&sink, ink](std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
                    sink(StageBox{x1, y1, x2, y2, ink, true});
                });
        }
    }
}

// A fresh picture of the stage: the background, then the boxes of one tick.
// It equals the canvas of an editor that has just opened the stage.
QImage RenderStage(const BrickTable& table, const RenderOptions& options = {});

} // namespace dovrane
