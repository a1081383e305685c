#include "Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dovrane;

namespace {

struct CellCase {
    double x, y;
    int slot;
};

} // namespace

TEST(CellIndex, MapsCornersAndEdgesToSlots) {
    const CellCase cases[] = {
        {0, 0, 0},
        {29, 9, 0},
        {30, 0, 1},
        {359, 0, 11},
        {0, 10, 12},
        {359, 399, 479},
        {45, 23, 25},
        {95, 37, 39},
        {0, 399, 468},
        {29.4, 9.4, 0},
        {29.5, 9.5, 1 + 12},  // 29.5 -> 30 and 9.5 -> 10: a half goes to the even neighbour
        {30.5, 10.5, 1 + 12}, // 30.5 -> 30 and 10.5 -> 10
        {-0.5, -0.5, 0},      // -0.5 -> 0: still inside
    };
    for (const auto& c : cases)
        EXPECT_EQ(CellIndex(c.x, c.y), c.slot) << c.x << "," << c.y;
}

TEST(CellIndex, RejectsPointsOffTheGrid) {
    const double points[][2] = {{360, 0},   {0, 400},  {-1, 0},    {0, -1},     {359.5, 0},
                                {0, 399.5}, {-0.6, 0}, {1e300, 0}, {0, -1e300}, {std::nan(""), 0}};
    for (const auto& p : points) {
        EXPECT_FALSE(IsInsideGrid(p[0], p[1])) << p[0] << "," << p[1];
        EXPECT_EQ(CellIndex(p[0], p[1]), -1) << p[0] << "," << p[1];
    }
}

TEST(CellRect, HitTestingFindsEveryPixelOfACellInItsSlot) {
    // The cells tile the grid: each pixel of CellRect(k) hits slot k, and the
    // pixels just past its right and bottom edges belong to the next cells
    // (or lie off the grid at its last column and row).
    for (int k = 0; k < GridCellCount; ++k) {
        const PixelBox cell = CellRect(k);
        ASSERT_EQ(cell.right - cell.left, CellWidth) << k;
        ASSERT_EQ(cell.bottom - cell.top, CellHeight) << k;
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x)
                ASSERT_EQ(CellIndex(x, y), k) << x << "," << y;
        const int right = ColumnOf(k) + 1 < GridColumns ? k + 1 : -1;
        const int below = RowOf(k) + 1 < GridRows ? k + GridColumns : -1;
        EXPECT_EQ(CellIndex(cell.right, cell.top), right) << k;
        EXPECT_EQ(CellIndex(cell.left, cell.bottom), below) << k;
    }
    EXPECT_EQ(CellRect(0), (PixelBox{0, 0, 30, 10}));
    EXPECT_EQ(CellRect(479), (PixelBox{330, 390, 360, 400}));
    // The canvas is the grid and the line after its last cell.
    EXPECT_EQ(CanvasWidth, CellRect(GridColumns - 1).right + 1);
    EXPECT_EQ(CanvasHeight, CellRect(GridCellCount - 1).bottom + 1);
}

TEST(SlotOf, RoundTripsWithColumnAndRowOnTheGridOnly) {
    for (int k = 0; k < GridCellCount; ++k) {
        ASSERT_TRUE(IsGridSlot(k));
        ASSERT_TRUE(IsGridCell(ColumnOf(k), RowOf(k))) << k;
        ASSERT_EQ(SlotOf(ColumnOf(k), RowOf(k)), k);
    }
    EXPECT_EQ(SlotOf(11, 0), 11);
    EXPECT_EQ(SlotOf(0, 1), 12);
    EXPECT_FALSE(IsGridSlot(-1));
    EXPECT_FALSE(IsGridSlot(GridCellCount)); // the spare slot 480
    const int offGrid[][2] = {{-1, 0}, {0, -1}, {12, 0}, {0, 40}, {12, 39}, {11, 40}};
    for (const auto& c : offGrid)
        EXPECT_FALSE(IsGridCell(c[0], c[1])) << c[0] << "," << c[1];
    EXPECT_TRUE(IsGridCell(11, 39));
}
