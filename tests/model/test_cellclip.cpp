/*
 * Checks the cell clipboard: copying a range's bricks into a clip of cells counted from its
 * top-left corner, placing, moving and flipping a clip, and its two text forms. One form has a
 * header, the size, the origin and a position for each cell; the other is bare stage records,
 * placed by each brick's X and Y. Placing calls return CellChange lists, which Applied writes into
 * a copy of a table.
 */
#include "CellClip.h"
#include "StageText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dovrane;

namespace {

// The brick PlaceBrick puts in cell (column, row): (4, 10) gives X 120, Y 100, 30 by 10.
Brick At(int column, int row, std::int32_t color, std::uint8_t hardness) {
    return PlacedBrick(SlotOf(column, row), Brush{color, hardness});
}

// Takes the table by value, so the caller's table is unchanged; a later change to the same slot
// wins.
BrickTable Applied(BrickTable table, const std::vector<CellChange>& changes) {
    for (const CellChange& c : changes)
        table[static_cast<std::size_t>(c.slot)] = c.brick;
    return table;
}

// Two bricks in a 3 x 2 selection at (4, 10), one drawn off its cell.
BrickTable TwoBricks() {
    BrickTable t{};
    t[SlotOf(4, 10)] = At(4, 10, 0x000000FF, 3);
    // These fields are far from the (6, 11) box at X 180, Y 110: a copy keeps them as they are,
    // and placing re-boxes them.
    t[SlotOf(6, 11)] = Brick{1, 2, 3, 4, 0x00FF0000, 30};
    t[SlotOf(7, 11)] = At(7, 11, 0x0000FF00, 1); // outside the selection
    return t;
}
constexpr CellRange Selected{4, 10, 6, 11};

} // namespace

// A record is six integers in the order hardness, colour, height, width, X, Y, so the first line
// is a 30 by 10 brick at (60, 20). Spaces and tabs around a field are allowed.
TEST(StageRecord, ParsesOneWholeRecordPerLine) {
    struct Case {
        const char* line;
        bool whole;
        Brick brick;
    };
    const Case cases[] = {
        {"5,255,10,30,60,20", true, Brick{60, 20, 30, 10, 255, 5}},
        {" 5 ,\t255, 10,30,60 ,20 ", true, Brick{60, 20, 30, 10, 255, 5}},
        {"0,0,0,0,0,0", true, Brick{}},
        {"255,-2147483648,255,255,-32768,32767", true,
         Brick{-32768, 32767, 255, 255, INT32_MIN, 255}},
        {"5,255,10,30,60", false, {}},      // five fields
        {"5,255,10,30,60,20,", false, {}},  // a seventh, empty
        {"5,255,10,30,60,20,7", false, {}}, // a seventh
        {"256,255,10,30,60,20", false, {}}, // hardness out of range
        {"5,255,10,30,60,2x", false, {}},   // not a number
        {"5,255,10,30,,20", false, {}},     // a blank field
        {"+5,255,10,30,60,20", false, {}},  // the reader takes no plus sign
        {"", false, {}},
    };
    for (const Case& c : cases) {
        Brick b{9, 9, 9, 9, 9, 9};
        EXPECT_EQ(ParseRecord(c.line, b), c.whole) << c.line;
        // A failed parse leaves the nines untouched; only a whole record writes the brick.
        EXPECT_EQ(b, c.whole ? c.brick : (Brick{9, 9, 9, 9, 9, 9})) << c.line;
        if (c.whole) {
            std::string text;
            AppendRecord(text, c.brick);
            Brick again;
            EXPECT_TRUE(ParseRecord(text, again));
            EXPECT_EQ(again, c.brick);
        }
    }
}

// Only non-empty cells are listed, at offsets from the range's corner: (4, 10) is (0, 0) and (6,
// 11) is (2, 1), while (7, 11) lies outside the range.
TEST(CellClip, CopiesTheBricksOfARangeRelativeToIt) {
    const CellClip clip = CopyCells(TwoBricks(), Selected);
    EXPECT_EQ(clip.columns, 3);
    EXPECT_EQ(clip.rows, 2);
    EXPECT_EQ(clip.originColumn, 4);
    EXPECT_EQ(clip.originRow, 10);
    EXPECT_EQ(clip.cells, (std::vector<ClipCell>{{0, 0, At(4, 10, 0x000000FF, 3)},
                                                 {2, 1, Brick{1, 2, 3, 4, 0x00FF0000, 30}}}));
}

// Placing re-boxes each brick into the cell it lands on, keeping its colour and hardness. Changes
// are made only for cells that hold a brick, so the clip's gap leaves (1, 1) alone.
TEST(CellClip, PlacesBricksInTheCellsTheyLandOnAndLeavesTheGapsAlone) {
    const CellClip clip = CopyCells(TwoBricks(), Selected);
    BrickTable target{};
    target[SlotOf(1, 1)] = At(1, 1, 0x00FFFFFF, 7); // a gap of the clip lands on it
    std::vector<CellChange> changes;
    PlaceClip(clip, 0, 0, changes);
    const BrickTable placed = Applied(target, changes);
    EXPECT_EQ(placed[0], At(0, 0, 0x000000FF, 3));
    EXPECT_EQ(placed[SlotOf(2, 1)], At(2, 1, 0x00FF0000, 30)); // in its new cell's place
    EXPECT_EQ(placed[SlotOf(1, 1)], target[SlotOf(1, 1)]);
    EXPECT_EQ(changes.size(), std::size_t(2));

    // Off the grid's right edge: what lands off it is left out.
    changes.clear();
    // The clip's column 2 would land on column 12, past the last column 11, so it is left out.
    PlaceClip(clip, 10, 0, changes);
    EXPECT_EQ(changes, (std::vector<CellChange>{{10, At(10, 0, 0x000000FF, 3)}}));

    struct Keep {
        int column, row, keptColumn, keptRow;
    };
    // The origin moves just enough for the 3 by 2 clip to fit: column 10 becomes 9, row 39 becomes
    // 38, and negatives become 0.
    const Keep keeps[] = {{0, 0, 0, 0}, {10, 5, 9, 5}, {-3, 39, 0, 38}, {11, -1, 9, 0}};
    for (const Keep& k : keeps) {
        int column = k.column, row = k.row;
        KeepOnGrid(clip, column, row);
        EXPECT_EQ(column, k.keptColumn);
        EXPECT_EQ(row, k.keptRow);
    }
}

TEST(CellClip, MovesEmptyTheCellsLeftBehind) {
    struct Case {
        const char* name;
        int column, row;
    };
    const Case cases[] = {{"one cell right, overlapping", 5, 10},
                          {"far away", 0, 30},
                          {"one row up", 4, 9},
                          {"nowhere", 4, 10}};
    for (const Case& c : cases) {
        std::vector<CellChange> changes;
        MoveCells(TwoBricks(), Selected, c.column, c.row, changes);
        const BrickTable moved = Applied(TwoBricks(), changes);
        BrickTable expected = TwoBricks();
        expected[SlotOf(4, 10)] = Brick{};
        expected[SlotOf(6, 11)] = Brick{};
        // Set after the emptying, so where a destination overlaps a source, as in the first and
        // last cases, the moved brick wins; the first case also overwrites the brick at (7, 11).
        expected[static_cast<std::size_t>(SlotOf(c.column, c.row))] =
            At(c.column, c.row, 0x000000FF, 3);
        expected[static_cast<std::size_t>(SlotOf(c.column + 2, c.row + 1))] =
            At(c.column + 2, c.row + 1, 0x00FF0000, 30);
        EXPECT_EQ(moved, expected) << c.name;
    }
}

// Flips map column c to 2 - c and row r to 1 - r. The list is kept in row order, so after both
// flips the brick from (2, 1) comes first.
TEST(CellClip, FlipsWithinItsRectangle) {
    CellClip clip = CopyCells(TwoBricks(), Selected);
    FlipClip(clip, FlipAxis::LeftRight);
    EXPECT_EQ(clip.cells[0].column, 2);
    EXPECT_EQ(clip.cells[0].row, 0);
    EXPECT_EQ(clip.cells[1].column, 0);
    EXPECT_EQ(clip.cells[1].row, 1);
    FlipClip(clip, FlipAxis::TopBottom);
    EXPECT_EQ(clip.cells[0].column, 0);
    EXPECT_EQ(clip.cells[0].row, 0);
    EXPECT_EQ(clip.cells[0].brick.Color, 0x00FF0000);
}

// After the header and the line giving size and origin, each cell line is its column and row
// followed by its brick's stage record.
TEST(CellClip, ItsOwnFormRoundTripsAndRefusesAnythingElse) {
    const CellClip clip = CopyCells(TwoBricks(), Selected);
    const std::string text = FormatClip(clip);
    EXPECT_EQ(text,
              "dovrane-cells 1\n3,2,4,10\n0,0,3,255,10,30,120,100\n2,1,30,16711680,4,3,1,2\n");
    CellClip read;
    ASSERT_TRUE(ParseClip(text, read));
    EXPECT_EQ(read, clip);
    // Line ends changed on the way are taken too.
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ASSERT_TRUE(ParseClip(crlf, read));
    EXPECT_EQ(read, clip);

    // Every refused text must leave the given clip exactly as it was.
    const char* refused[] = {
        "",
        "dovrane-cells 1\n",
        "dovrane-cells 2\n3,2,4,10\n",
        "dovrane-cells 1\n0,2,4,10\n",                       // no width
        "dovrane-cells 1\n13,2,0,10\n",                      // wider than the grid
        "dovrane-cells 1\n3,41,4,10\n",                      // taller than the grid
        "dovrane-cells 1\n3,2,12,10\n",                      // origin off the grid
        "dovrane-cells 1\n3,2,4,10,7\n",                     // a fifth number
        "dovrane-cells 1\n3,2,4,10\n3,0,3,255,10,30,0,0\n",  // a cell outside the size
        "dovrane-cells 1\n3,2,4,10\n0,-1,3,255,10,30,0,0\n", // a cell above it
        "dovrane-cells 1\n3,2,4,10\n0,0,3,255,10,30,0,0\n0,0,4,255,10,30,0,0\n", // twice
        "dovrane-cells 1\n3,2,4,10\n0,0,3,255,10,30,0\n",                        // a short record
        "dovrane-cells 1\n3,2,4,10\n0,0,300,255,10,30,0,0\n", // hardness out of range
        "dovrane-cells 1\n3,2,4,10\n\n",                      // an empty line
    };
    for (const char* bad : refused) {
        CellClip untouched = clip;
        EXPECT_FALSE(ParseClip(bad, untouched)) << bad;
        EXPECT_EQ(untouched, clip) << bad;
    }
    CellClip none;
    EXPECT_TRUE(ParseClip("dovrane-cells 1\n2,2,0,0\n", none)); // a selection of empty cells
    EXPECT_TRUE(none.cells.empty());
    EXPECT_EQ(none.columns, 2);
}

// Only the records, each ending in CR LF, in list order; there is no header, no sizes and no cell
// positions.
TEST(CellClip, PlainTextIsStageRecords) {
    EXPECT_EQ(ClipRecords(CopyCells(TwoBricks(), Selected)),
              "3,255,10,30,120,100\r\n30,16711680,4,3,1,2\r\n");
    EXPECT_EQ(ClipRecords(CopyCells(BrickTable{}, Selected)), "");
}

// Lines that are not whole records, and bricks of hardness 0, are skipped. The least X and least Y
// make the corner, and each brick takes the cell nearest its offset from that corner while keeping
// its own fields: 46, 6 gives column 2, row 1. Cells come in row order, a repeated cell keeps the
// later line, and bricks past 12 columns or 40 rows are dropped.
TEST(CellClip, RecordsFromElsewherePlaceEachBrickByItsPosition) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<ClipCell> cells;
        int columns, rows, originColumn, originRow;
    };
    const Brick a{90, 50, 30, 10, 255, 3}, b{150, 70, 30, 10, 65280, 9};
    const Case cases[] = {
        {"in order",
         "3,255,10,30,90,50\r\n9,65280,10,30,150,70\r\n",
         {{0, 0, a}, {2, 2, b}},
         3,
         3,
         3,
         5},
        {"in reverse, with other lines between and LF ends",
         "Stage notes\n9,65280,10,30,150,70\n\n0,0,0,0,0,0\n 3 , 255,10,30,90,50\nthe end",
         {{0, 0, a}, {2, 2, b}},
         3,
         3,
         3,
         5},
        {"the least X and the least Y from different bricks",
         "3,255,10,30,90,70\r\n9,65280,10,30,150,50\r\n",
         {{2, 0, Brick{150, 50, 30, 10, 65280, 9}}, {0, 2, Brick{90, 70, 30, 10, 255, 3}}},
         3,
         3,
         3,
         5},
        {"to the nearest cell",
         "3,255,10,30,0,0\r\n4,255,10,30,44,4\r\n5,255,10,30,46,6\r\n",
         {{0, 0, Brick{0, 0, 30, 10, 255, 3}},
          {1, 0, Brick{44, 4, 30, 10, 255, 4}},
          {2, 1, Brick{46, 6, 30, 10, 255, 5}}},
         3,
         2,
         0,
         0},
        {"one cell twice: the later line",
         "3,255,10,30,0,0\r\n4,255,10,30,0,0\r\n",
         {{0, 0, Brick{0, 0, 30, 10, 255, 4}}},
         1,
         1,
         0,
         0},
        {"too far off to fit the grid",
         "3,255,10,30,0,0\r\n4,255,10,30,360,0\r\n5,255,10,30,0,400\r\n6,255,10,30,330,390\r\n",
         {{0, 0, Brick{0, 0, 30, 10, 255, 3}}, {11, 39, Brick{330, 390, 30, 10, 255, 6}}},
         12,
         40,
         0,
         0},
        {"left of and above the canvas",
         "3,255,10,30,-45,-5\r\n",
         {{0, 0, Brick{-45, -5, 30, 10, 255, 3}}},
         1,
         1,
         0,
         0},
    };
    for (const Case& c : cases) {
        CellClip clip;
        ASSERT_TRUE(ClipFromRecords(c.text, clip)) << c.name;
        EXPECT_EQ(clip.cells, c.cells) << c.name;
        EXPECT_EQ(clip.columns, c.columns) << c.name;
        EXPECT_EQ(clip.rows, c.rows) << c.name;
        EXPECT_EQ(clip.originColumn, c.originColumn) << c.name;
        EXPECT_EQ(clip.originRow, c.originRow) << c.name;
    }
    // Our own plain text comes back as it went.
    const CellClip copied = CopyCells(TwoBricks(), {4, 10, 7, 11});
    CellClip back;
    ASSERT_TRUE(ClipFromRecords(ClipRecords(copied), back));
    std::vector<CellChange> a1, a2;
    PlaceClip(copied, 0, 0, a1);
    PlaceClip(back, 0, 0, a2);
    EXPECT_NE(a1, a2); // the brick drawn off its cell goes by its own X and Y
    EXPECT_EQ(a2.size(), std::size_t(3));

    // Text with no usable record fails and leaves the clip as it was.
    for (const char* none : {"", "hello\nworld\n", "0,255,10,30,0,0\r\n", "1,2,3\n"}) {
        CellClip untouched = copied;
        EXPECT_FALSE(ClipFromRecords(none, untouched)) << none;
        EXPECT_EQ(untouched, copied);
    }
}
