/*
 * Checks the cell shapes: ranges between corner cells, the nearest cell for a pointer, filled and
 * bordered rectangles, the cells along a stroke, flood fills over matching bricks, mirroring about
 * the middle, and flipping a range. The output vectors are reused across cases, so each call must
 * replace their contents. FlipCells' changes are applied to a copy of the table.
 */
#include "CellShapes.h"
#include "Stroke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace dovrane;

namespace {

// Sorting makes comparisons order-free; slots sort row by row, since SlotOf(0, 1) is 12.
std::vector<int> Sorted(std::vector<int> cells) {
    std::sort(cells.begin(), cells.end());
    return cells;
}

// The slots of the cells from (column0, row0) to (column1, row1), row by row.
std::vector<int> Block(int column0, int row0, int column1, int row1) {
    std::vector<int> cells;
    for (int r = row0; r <= row1; ++r)
        for (int c = column0; c <= column1; ++c)
            cells.push_back(SlotOf(c, r));
    return cells;
}

// A brick in its own cell's box, with colour 0x000000FF and hardness 3 unless another is given.
Brick Red(int slot, std::uint8_t hardness = 3) {
    return PlacedBrick(slot, Brush{0x000000FF, hardness});
}

} // namespace

// Any two opposite corners give the same range; slot 25 is column 1, row 2.
TEST(CellShapes, RangeBetweenTakesTheCornersInAnyOrder) {
    EXPECT_EQ(RangeBetween(SlotOf(4, 7), SlotOf(1, 2)), (CellRange{1, 2, 4, 7}));
    EXPECT_EQ(RangeBetween(SlotOf(1, 7), SlotOf(4, 2)), (CellRange{1, 2, 4, 7}));
    EXPECT_EQ(RangeBetween(25, 25), (CellRange{1, 2, 1, 2}));
}

// A pointer is rounded to a pixel, half to even, then clamped onto the grid, so points off the
// grid give the nearest edge cell; NaN or infinity gives -1.
TEST(CellShapes, NearestCellKeepsADragOnTheGrid) {
    struct Case {
        double x, y;
        int slot;
    };
    const Case cases[] = {
        {45, 23, 25},             // on the grid
        {-50, 23, SlotOf(0, 2)},  // left of it
        {45, -1, 1},              // above it
        {360, 23, SlotOf(11, 2)}, // on the canvas's last column, which is no cell
        {5000, 5000, 479},        // far off the bottom right
        {359.4, 399.4, 479},      // rounded as a pointer is
        {29.5, 5, 1},             // a half rounds to the even pixel, 30: column 1
        {28.5, 5, 0},             // 28: column 0
        {std::nan(""), 5, -1},    // nothing to go by
        {5, INFINITY, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearestCell(c.x, c.y), c.slot) << c.x << ", " << c.y;
}

TEST(CellShapes, RectanglesAndTheirBorders) {
    struct Case {
        const char* name;
        CellRange range;
        bool border;
        std::vector<int> cells;
    };
    // Cells come row by row. A border keeps the first and last rows and columns, so a range one or
    // two cells across is all border.
    const Case cases[] = {
        {"one cell", {3, 4, 3, 4}, false, {SlotOf(3, 4)}},
        {"one cell, border", {3, 4, 3, 4}, true, {SlotOf(3, 4)}},
        {"two by two, border is all", {0, 0, 1, 1}, true, {0, 1, 12, 13}},
        {"three by three, border leaves the middle",
         {1, 1, 3, 3},
         true,
         {13, 14, 15, 25, 27, 37, 38, 39}},
        {"filled", {1, 2, 3, 3}, false, Block(1, 2, 3, 3)},
        {"a row along the bottom edge", {0, 39, 11, 39}, true, Block(0, 39, 11, 39)},
        {"a column along the right edge", {11, 0, 11, 39}, false, Block(11, 0, 11, 39)},
    };
    std::vector<int> cells;
    for (const Case& c : cases) {
        RectangleCells(c.range, c.border, cells);
        EXPECT_EQ(cells, c.cells) << c.name;
    }
    // The whole grid is 12 by 40, or 480 cells; its border is two rows of 12 and two columns of
    // 38.
    RectangleCells(WholeGrid, false, cells);
    EXPECT_EQ(cells.size(), std::size_t(480));
    RectangleCells(WholeGrid, true, cells);
    EXPECT_EQ(cells.size(), std::size_t(2 * 12 + 2 * 38));
}

// The line tool takes the cells a quick stroke fills between press and release.
TEST(CellShapes, LinesAlongTheGridsEdges) {
    // Lists are compared in order, so the cells must come as the stroke reaches them, from press
    // to release. Row 400 is below the grid's pixels 0 to 399, so the last case gives no cells.
    struct Case {
        const char* name;
        double x0, y0, x1, y1;
        std::vector<int> cells;
    };
    const Case cases[] = {
        {"the top row", 0, 0, 359, 0, Block(0, 0, 11, 0)},
        {"the left column, upwards", 0, 399, 0, 0,
         [] {
             auto up = Block(0, 0, 0, 39);
             std::reverse(up.begin(), up.end());
             return up;
         }()},
        {"the last row", 359, 399, 0, 399,
         [] {
             auto back = Block(0, 39, 11, 39);
             std::reverse(back.begin(), back.end());
             return back;
         }()},
        {"the canvas's bottom line, below the grid", 0, 400, 360, 400, {}},
    };
    std::vector<int> cells;
    for (const Case& c : cases) {
        CellsAlongSegment(c.x0, c.y0, c.x1, c.y1, cells);
        EXPECT_EQ(cells, c.cells) << c.name;
    }
}

// Only colour and hardness count, not position or size, and any two bricks of hardness 0 match
// whatever their other fields hold.
TEST(CellShapes, SameContentForAFill) {
    const Brick red = Red(0);
    Brick elsewhere = red; // the same settings drawn in another place
    elsewhere.X = 200;
    Brick emptyWithFields{5, 5, 30, 10, 0x000000FF, 0};
    Brick harder = red;
    harder.Hardness = 4;
    Brick blue = red;
    blue.Color = 0x00FF0000;
    EXPECT_TRUE(SameContent(Brick{}, emptyWithFields));
    EXPECT_TRUE(SameContent(red, elsewhere));
    EXPECT_FALSE(SameContent(red, harder));
    EXPECT_FALSE(SameContent(red, blue));
    EXPECT_FALSE(SameContent(red, Brick{}));
    EXPECT_FALSE(SameContent(emptyWithFields, red));
}

TEST(CellShapes, FillsSpreadSideBySideOverTheSameContent) {
    // A red frame around columns 1..3 of rows 1..3; a blue brick inside it;
    // a red brick of another hardness touching the frame at (5, 2); a red
    // brick of the frame's own kind touching it only at a corner (5, 5).
    BrickTable t{};
    std::vector<int> frame;
    RectangleCells({0, 0, 4, 4}, true, frame);
    for (int k : frame)
        t[static_cast<std::size_t>(k)] = Red(k);
    t[SlotOf(2, 2)] = PlacedBrick(SlotOf(2, 2), Brush{0x00FF0000, 3});
    t[SlotOf(5, 2)] = Red(SlotOf(5, 2), 9);
    t[SlotOf(5, 5)] = Red(SlotOf(5, 5));
    t[SlotOf(8, 0)] = Brick{0, 0, 0, 0, 0x000000FF, 0}; // empty, whatever its fields say

    struct Case {
        const char* name;
        int from;
        std::vector<int> cells;
    };
    const std::vector<int> inside = {SlotOf(1, 1), SlotOf(2, 1), SlotOf(3, 1), SlotOf(1, 2),
                                     SlotOf(3, 2), SlotOf(1, 3), SlotOf(2, 3), SlotOf(3, 3)};
    std::vector<int> outside;
    // Every cell outside the 5 by 5 frame block except the two red bricks beside it, including the
    // empty brick at (8, 0).
    for (int k = 0; k < GridCellCount; ++k) {
        const bool inFrame = ColumnOf(k) <= 4 && RowOf(k) <= 4;
        if (!inFrame && k != SlotOf(5, 2) && k != SlotOf(5, 5))
            outside.push_back(k);
    }
    // A fill spreads only across shared sides, and only to cells with the same content. So (5, 5),
    // which meets the frame at a corner, and (5, 2), of hardness 9, stay out. A start off the grid
    // gives no cells.
    const Case cases[] = {
        {"the empty inside, bounded by the frame", SlotOf(1, 1), inside},
        {"the frame itself, not the corner neighbour nor the harder brick", 0, Sorted(frame)},
        {"one brick alone", SlotOf(2, 2), {SlotOf(2, 2)}},
        {"the rest of the stage around it", SlotOf(11, 39), outside},
        {"off the grid", 480, {}},
        {"before the grid", -1, {}},
    };
    std::vector<int> cells;
    for (const Case& c : cases) {
        FillCells(t, c.from, cells);
        EXPECT_EQ(Sorted(cells), Sorted(c.cells)) << c.name;
        // The start cell must come first.
        if (!cells.empty()) {
            EXPECT_EQ(cells.front(), c.from) << c.name;
        }
    }
    // On an empty table every cell matches, so the fill reaches all 480.
    FillCells(BrickTable{}, 100, cells);
    EXPECT_EQ(cells.size(), std::size_t(480));
}

// Column c's image is 11 - c in the same row, so mirroring twice returns the slot; the axis at X
// 180 is half of 12 columns of 30 pixels.
TEST(CellShapes, MirrorImagesAboutTheMiddle) {
    struct Case {
        int column, row, imageColumn;
    };
    const Case cases[] = {{0, 0, 11}, {11, 39, 0}, {5, 7, 6}, {6, 7, 5}, {3, 20, 8}};
    for (const Case& c : cases) {
        EXPECT_EQ(MirroredSlot(SlotOf(c.column, c.row)), SlotOf(c.imageColumn, c.row));
        EXPECT_EQ(MirroredSlot(MirroredSlot(SlotOf(c.column, c.row))), SlotOf(c.column, c.row));
    }
    EXPECT_EQ(MirrorAxisX, 180);

    struct Cells {
        std::vector<int> cells, mirrored;
    };
    // Images are appended after the list in its order, skipping any already present. Slots 5 and 6
    // are each other's image, so that list stays as it is.
    const Cells lists[] = {
        {{5}, {5, 6}},    // the axis columns are each other's image
        {{5, 6}, {5, 6}}, // already whole
        {{SlotOf(0, 3), SlotOf(2, 3)}, {SlotOf(0, 3), SlotOf(2, 3), SlotOf(11, 3), SlotOf(9, 3)}},
        {{}, {}},
    };
    for (Cells l : lists) {
        AddMirroredCells(l.cells);
        EXPECT_EQ(l.cells, l.mirrored);
    }
}

// Each brick moves to its image within the range, re-boxed there with its colour and hardness, and
// its old cell is emptied; a brick that is its own image stays where it is.
TEST(CellShapes, FlipsMoveEachBrickIntoItsImagesCell) {
    BrickTable t{};
    t[SlotOf(1, 1)] = Red(SlotOf(1, 1), 1);
    t[SlotOf(2, 1)] = Red(SlotOf(2, 1), 2);             // on the middle column of 1..3
    t[SlotOf(3, 2)] = Brick{7, 9, 8, 4, 0x00FF0000, 5}; // drawn off its cell
    const CellRange range{1, 1, 3, 2};
    // t is captured by reference, so once it is reassigned below, the next flip starts from the
    // flipped table.
    auto flipped = [&](const CellRange& r, FlipAxis axis) {
        BrickTable result = t;
        std::vector<CellChange> changes;
        FlipCells(t, r, axis, changes);
        for (const CellChange& c : changes)
            result[static_cast<std::size_t>(c.slot)] = c.brick;
        return result;
    };

    // Columns 1 and 3 swap and column 2 stays; the brick drawn at X 7, Y 9 is re-boxed into (1,
    // 2).
    BrickTable lr = flipped(range, FlipAxis::LeftRight);
    EXPECT_EQ(lr[SlotOf(3, 1)], Red(SlotOf(3, 1), 1));
    EXPECT_EQ(lr[SlotOf(1, 1)], Brick{});
    EXPECT_EQ(lr[SlotOf(2, 1)], t[SlotOf(2, 1)]); // its own image: untouched
    EXPECT_EQ(lr[SlotOf(1, 2)], PlacedBrick(SlotOf(1, 2), Brush{0x00FF0000, 5}));
    EXPECT_EQ(lr[SlotOf(3, 2)], Brick{});

    BrickTable tb = flipped(range, FlipAxis::TopBottom);
    EXPECT_EQ(tb[SlotOf(1, 2)], Red(SlotOf(1, 2), 1));
    EXPECT_EQ(tb[SlotOf(2, 2)], Red(SlotOf(2, 2), 2));
    EXPECT_EQ(tb[SlotOf(3, 1)], PlacedBrick(SlotOf(3, 1), Brush{0x00FF0000, 5}));
    EXPECT_EQ(tb[SlotOf(1, 1)], Brick{});

    // The whole stage: column c goes to 11 - c, row r to 39 - r; twice is
    // where it started for bricks in their own cells.
    BrickTable whole = flipped(WholeGrid, FlipAxis::LeftRight);
    EXPECT_EQ(whole[SlotOf(10, 1)], Red(SlotOf(10, 1), 1));
    t = flipped(WholeGrid, FlipAxis::TopBottom);
    EXPECT_EQ(t[SlotOf(1, 38)], Red(SlotOf(1, 38), 1));
    t = flipped(WholeGrid, FlipAxis::TopBottom);
    EXPECT_EQ(t[SlotOf(1, 1)], Red(SlotOf(1, 1), 1));
    EXPECT_EQ(t[SlotOf(1, 38)], Brick{});
}
