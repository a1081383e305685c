/*
 * Checks CellsAlongSegment, which lists the grid cells that a straight stroke between two pointer
 * positions passes through, on a grid of 12 columns of 30 px and 40 rows of 10 px, numbered row by
 * row from 0 to 479. The first test chains each table row's positions through Fill, as consecutive
 * pointer moves, and compares the cells with the row's list. The second test sweeps a lattice of
 * endpoints and checks that each stroke reversed gives the same cells backwards, each step moving
 * to a neighbouring cell.
 */
#include "Stroke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace dovrane;

namespace {

struct Path {
    const char* name;
    std::vector<std::pair<double, double>> points; // reported positions, in order
    std::vector<int> cells;                        // what the segments between them fill
};

// The first call has both ends on the first point, so it gives that point's own cell, and a
// one-point path still fills one cell. Each later call runs from the previous point. A segment
// starts in the cell where the one before ended, so a cell equal to the last one kept is dropped;
// a cell met again later is kept.
std::vector<int> Fill(const Path& path) {
    std::vector<int> all, cells;
    for (std::size_t i = 0; i < path.points.size(); ++i) {
        const auto [x1, y1] = path.points[i];
        const auto [x0, y0] = i == 0 ? path.points[i] : path.points[i - 1];
        CellsAlongSegment(x0, y0, x1, y1, cells);
        for (int c : cells)
            if (all.empty() || all.back() != c)
                all.push_back(c);
    }
    return all;
}

} // namespace

// Example from the table: (45, 23) lies in column 45 / 30 = 1 and row 23 / 10 = 2, giving cell 2 ×
// 12 + 1 = 25. Under "fractions are rounded first", 29.4 rounds to 29 in column 0 and 29.5 rounds
// to 30 in column 1.
TEST(CellsAlongSegment, FillsEveryCellAStrokePassesThrough) {
    const Path paths[] = {
        {"one point", {{45, 23}}, {25}},
        {"within one cell", {{31, 21}, {59, 29}}, {25}},
        {"fast horizontal stroke", {{5, 5}, {355, 5}}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"right to left", {{95, 15}, {5, 15}}, {15, 14, 13, 12}},
        {"vertical, 12 px a move", {{5, 5}, {5, 17}, {5, 29}, {5, 41}}, {0, 12, 24, 36, 48}},
        {"steep", {{15, 5}, {20, 95}}, {0, 12, 24, 36, 48, 60, 72, 84, 96, 108}},
        {"shallow across a row line", {{5, 5}, {95, 15}}, {0, 1, 13, 14, 15}},
        {"diagonal through a cell corner", {{25, 5}, {35, 15}}, {0, 13}},
        {"diagonal ending on a corner", {{29, 9}, {30, 10}}, {0, 13}},
        {"diagonal up through a corner", {{29, 11}, {31, 9}}, {12, 13, 1}},
        {"leaving and re-entering the grid", {{345, 5}, {380, 20}, {345, 35}}, {11, 23, 35, 47}},
        {"both ends outside, across the grid",
         {{-10, 5}, {370, 5}},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"wholly outside", {{-10, -10}, {370, -5}}, {}},
        {"onto the last column and row", {{355, 395}, {365, 405}}, {479}},
        {"fractions are rounded first", {{29.4, 5}, {29.5, 5}}, {0, 1}},
        {"a far end counts alone", {{1e6, 5}, {5, 5}}, {0}},
    };
    // The row's name goes into the failure message, so a mismatch points to its case.
    for (const Path& p : paths)
        EXPECT_EQ(Fill(p), p.cells) << p.name;
}

TEST(CellsAlongSegment, IsTheSameBothWaysAndHasNoGaps) {
    // Every stroke between two points of a coarse lattice over and around the
    // grid: both directions give the same cells, reversed, and consecutive
    // cells share an edge or (through a corner only) a corner.
    std::vector<int> forward, backward;
    // The lattice has 8 × 8 starts and 10 × 12 ends, 7680 strokes in all, reaching 20 px and 15 px
    // past the grid on each side. The uneven steps put the ends at many offsets within their
    // cells.
    for (int ax = -20; ax <= 380; ax += 53)
        for (int ay = -15; ay <= 415; ay += 61)
            for (int bx = -20; bx <= 380; bx += 41)
                for (int by = -15; by <= 415; by += 37) {
                    CellsAlongSegment(ax, ay, bx, by, forward);
                    CellsAlongSegment(bx, by, ax, ay, backward);
                    std::reverse(backward.begin(), backward.end());
                    ASSERT_EQ(forward, backward) << ax << "," << ay << " " << bx << "," << by;
                    for (std::size_t i = 1; i < forward.size(); ++i) {
                        // With 12 columns, the index modulo 12 is the column and the index divided
                        // by 12 is the row. A step of at most one in each and at least one in
                        // total leaves no gap and no repeated cell.
                        const int dc = std::abs(forward[i] % 12 - forward[i - 1] % 12);
                        const int dr = std::abs(forward[i] / 12 - forward[i - 1] / 12);
                        ASSERT_TRUE(dc <= 1 && dr <= 1 && dc + dr >= 1)
                            << ax << "," << ay << " " << bx << "," << by;
                    }
                }
}
