#include "Brick.h"
#include "print.h"

#include <gtest/gtest.h>

using namespace dovrane;

TEST(PlaceBrick, FillsTheCellWithTheBrush) {
    BrickTable table{};
    PlaceBrick(table, 45, 23, Brush{0x000000FF, 5});
    EXPECT_EQ(table[25], (Brick{30, 20, 30, 10, 0x000000FF, 5}));
    for (int k = 0; k < SlotCount; ++k) {
        if (k != 25) {
            EXPECT_EQ(table[static_cast<std::size_t>(k)], Brick{}) << k;
        }
    }
}

TEST(PlaceBrick, ReplacesABrickAndRepeatsIdempotently) {
    BrickTable table{};
    PlaceBrick(table, 359, 399, Brush{0x00FFFFFF, 2});
    const Brush brush{0x00123456, 30};
    PlaceBrick(table, 331, 391, brush);
    const Brick expected{330, 390, 30, 10, 0x00123456, 30};
    EXPECT_EQ(table[479], expected);
    PlaceBrick(table, 340, 395, brush);
    EXPECT_EQ(table[479], expected);
}

TEST(PlaceBrick, OutsideTheGridChangesNothing) {
    const Brush brush{0x00FFFFFF, 2};
    BrickTable table{};
    PlaceBrick(table, 360, 10, brush);
    PlaceBrick(table, 10, 400, brush);
    PlaceBrick(table, 359.6, 399.6, brush);
    EXPECT_EQ(table, BrickTable{});
}

TEST(PlacedBrick, IsTheCellsBoxWithTheBrushAndWhatPlaceBrickPuts) {
    const Brush brush{0x00ABCDEF, 17};
    EXPECT_EQ(PlacedBrick(0, brush), (Brick{0, 0, 30, 10, 0x00ABCDEF, 17}));
    EXPECT_EQ(PlacedBrick(13, brush), (Brick{30, 10, 30, 10, 0x00ABCDEF, 17}));
    EXPECT_EQ(PlacedBrick(479, brush), (Brick{330, 390, 30, 10, 0x00ABCDEF, 17}));
    // Placing anywhere in a cell puts that slot's brick there and nowhere else.
    for (int k = 0; k < GridCellCount; k += 7) {
        const PixelBox cell = CellRect(k);
        BrickTable table{};
        PlaceBrick(table, cell.right - 0.6, cell.bottom - 0.6, brush);
        BrickTable expected{};
        expected[static_cast<std::size_t>(k)] = PlacedBrick(k, brush);
        ASSERT_EQ(table, expected) << k;
    }
}

TEST(EraseBrick, ZeroesAllSixFields) {
    BrickTable table{};
    table[14] = Brick{-5, 700, 3, 4, 0x00ABCDEF, 0}; // empty slot with stray fields from a file
    table[15] = Brick{90, 10, 30, 10, 0x00FFFFFF, 2};
    EraseBrick(table, 60, 10);
    EraseBrick(table, 95, 15);
    EraseBrick(table, 0, 0); // already empty
    EXPECT_EQ(table, BrickTable{});
}

TEST(ClearAllBricks, EmptiesTheGridButSparesSlot480) {
    BrickTable table{};
    for (auto& b : table)
        b = Brick{1, 2, 3, 4, 5, 6};
    ClearAllBricks(table);
    for (int k = 0; k < GridCellCount; ++k)
        EXPECT_EQ(table[static_cast<std::size_t>(k)], Brick{}) << k;
    EXPECT_EQ(table[480], (Brick{1, 2, 3, 4, 5, 6}));
}

TEST(BrickAt, FindsTheHighestSlotWhosePaintedBoxCoversThePoint) {
    BrickTable t{};
    t[25] = Brick{30, 20, 30, 10, 0x000000FF, 5};  // an editor brick: pixels 31..59 x 21..29
    t[0] = Brick{40, 22, 30, 10, 0x0000FF00, 1};   // off its cell, over slot 25's box
    t[480] = Brick{100, 200, 7, 5, 0x00FF0000, 9}; // the hidden slot, odd size
    t[1] = Brick{200, 300, 0, 0, 0x00FFFFFF, 3};   // zero size: corners 201 and 199
    t[2] = Brick{300, 300, 30, 10, 0x00FFFFFF, 0}; // empty slot: not drawn
    struct Case {
        std::int64_t x, y;
        int slot;
    };
    const Case cases[] = {
        {31, 21, 25},  {45, 21, 25},  {59, 29, 25},    {60, 25, 0},     {30, 25, -1},
        {41, 23, 25},  {65, 30, 0},   {101, 201, 480}, {106, 204, 480}, {107, 204, -1},
        {199, 299, 1}, {201, 301, 1}, {198, 300, -1},  {315, 305, -1},  {-5, -5, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrickAt(t, c.x, c.y), c.slot) << c.x << "," << c.y;
    const Brick far{32767, -32768, 255, 255, 1, 1};
    const PaintedBox box = BoxOf(far);
    EXPECT_EQ(box.left, 32768);
    EXPECT_EQ(box.right, 33021);
    EXPECT_EQ(box.top, -32767);
}

// The canvas draws column 360 (the grid's right line) but the field's right
// wall stands there: a brick drawn in that column alone is out of reach.
TEST(BehindRightWall, IsABrickDrawnOnlyInTheCanvasLastColumn) {
    struct Case {
        Brick brick;
        bool behind;
    };
    const Case cases[] = {
        {{359, 0, 30, 10, 0, 1}, true},   // pixels 360..388: only 360 is on the canvas
        {{359, 390, 2, 255, 0, 1}, true}, // one pixel wide, down to the last row
        {{359, 399, 2, 2, 0, 1}, true},   // the canvas's bottom-right pixel
        {{359, 0, 30, 10, 0, 0}, true},   // hardness is not looked at
        {{358, 0, 30, 10, 0, 1}, false},  // column 359 is in the field
        {{360, 0, 0, 10, 0, 1}, false},   // corners 361 and 359: from 359
        {{359, 0, 1, 10, 0, 1}, false},   // corners 360 and 359
        {{360, 0, 30, 10, 0, 1}, false},  // from 361: not drawn at all
        {{359, 400, 2, 10, 0, 1}, false}, // below the canvas
        {{359, -20, 2, 10, 0, 1}, false}, // above it
        {{359, -10, 2, 12, 0, 1}, true},  // reaching down to row 1
        {{330, 0, 30, 10, 0, 1}, false},  // the last cell
    };
    for (const Case& c : cases)
        EXPECT_EQ(BehindRightWall(c.brick), c.behind) << c.brick.X << "," << c.brick.Y;
}

// A brick's painted box clipped to an area: the pixels of both, as a box of
// whole pixels (right and bottom excluded), or an empty box.
TEST(ClipBox, KeepsThePixelsInsideTheArea) {
    constexpr PixelBox canvas{0, 0, CanvasWidth, CanvasHeight};
    struct Case {
        Brick brick;
        PixelBox area;
        PixelBox clipped;
    };
    const Case cases[] = {
        {{30, 20, 30, 10, 0, 1}, canvas, {31, 21, 60, 30}},       // a placed brick
        {{-10, -5, 30, 10, 0, 1}, canvas, {0, 0, 20, 5}},         // over the top-left
        {{350, 395, 30, 10, 0, 1}, canvas, {351, 396, 361, 401}}, // over the bottom-right
        {{359, 0, 30, 10, 0, 1}, {0, 0, 360, 401}, {}},           // behind the field's wall
        {{400, 0, 30, 10, 0, 1}, canvas, {}},                     // wholly outside
        {{32767, -32768, 255, 255, 0, 1}, canvas, {}},            // far away
        {{100, 100, 0, 0, 0, 1}, canvas, {99, 99, 102, 102}},     // corners the other way
    };
    for (const Case& c : cases) {
        const PixelBox got = ClipBox(BoxOf(c.brick), c.area);
        EXPECT_EQ(got, c.clipped) << c.brick.X << "," << c.brick.Y;
        EXPECT_EQ(got.Empty(), c.clipped == PixelBox{});
    }
}
