// Writes the example stages into a folder, with the editor's own writer:
//   make_examples FOLDER
// Every brick is one the editor can place: in its own cell, 30 x 10, a
// colour of the palette and a hardness from 1 to 30.
#include "Brick.h"
#include "StageFile.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace dovrane;

namespace {

// Colours of the palette's swatches, 0x00BBGGRR.
constexpr std::int32_t White = 0x00FFFFFF, LightGrey = 0x00E0E0E0, Grey = 0x00808080;
constexpr std::int32_t Red = 0x000000FF, LightRed = 0x008080FF, Yellow = 0x0000FFFF;
constexpr std::int32_t Green = 0x0000FF00, DarkGreen = 0x0000C000, Cyan = 0x00FFFF00;
constexpr std::int32_t Blue = 0x00FF0000, LightBlue = 0x00FF8080, Magenta = 0x00FF00FF;
constexpr std::int32_t Brown = 0x00004080, Navy = 0x00800000, Sky = 0x00F1CDB1;

void Put(BrickTable& t, int column, int row, std::int32_t color, int hardness) {
    const int slot = SlotOf(column, row);
    t[static_cast<std::size_t>(slot)] =
        PlacedBrick(slot, Brush{color, static_cast<std::uint8_t>(hardness)});
}

// Rows of a rainbow wall, one colour and hardness 1 each.
BrickTable Classic() {
    BrickTable t{};
    const std::int32_t colors[] = {LightGrey, Red, LightRed, Yellow, Green, Cyan, Blue, Magenta};
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < GridColumns; ++column)
            Put(t, column, row + 6, colors[row], row == 0 ? 2 : 1);
    return t;
}

// A pyramid on a base, harder towards its top.
BrickTable Pyramid() {
    BrickTable t{};
    for (int level = 0; level < 6; ++level) {
        const int row = 20 - level * 2;
        for (int column = level; column < GridColumns - level; ++column) {
            Put(t, column, row, level % 2 == 0 ? Yellow : Brown, 1 + level);
            Put(t, column, row - 1, level % 2 == 0 ? Yellow : Brown, 1 + level);
        }
    }
    return t;
}

// Hardness that rises towards the top: 1 at the bottom row, 30 at the top.
BrickTable HardnessRising() {
    BrickTable t{};
    const std::int32_t colors[] = {Sky, LightBlue, Blue, Navy};
    for (int i = 0; i < 30; ++i) {
        const int row = 33 - i;
        for (int column = 0; column < GridColumns; ++column)
            if ((column + i) % 4 != 0)
                Put(t, column, row, colors[i * 4 / 30], i + 1);
    }
    return t;
}

// A picture made of bricks: a heart, each of its pixels two rows high.
BrickTable Heart() {
    const std::vector<std::string> rows = {
        "..##....##..", ".####..####.", "############", "############", "############",
        ".##########.", "..########..", "...######...", "....####....", ".....##.....",
    };
    BrickTable t{};
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int column = 0; column < GridColumns; ++column) {
            if (rows[r][static_cast<std::size_t>(column)] != '#')
                continue;
            const bool edge = r == 0 || column == 0 || column == GridColumns - 1 ||
                              rows[r - 1][static_cast<std::size_t>(column)] != '#';
            for (int half = 0; half < 2; ++half)
                Put(t, column, 4 + static_cast<int>(r) * 2 + half, edge ? LightRed : Red,
                    edge ? 2 : 1);
        }
    return t;
}

// A fortress: hard grey walls with gates, soft treasure inside.
BrickTable Fortress() {
    BrickTable t{};
    for (int column = 0; column < GridColumns; ++column) {
        if (column != 2 && column != 9)
            Put(t, column, 16, Grey, 20); // the outer wall, with two gates
        if (column % 2 == 0)
            Put(t, column, 3, Grey, 30); // the battlements
    }
    for (int row = 4; row < 16; ++row) {
        Put(t, 0, row, Grey, 30);
        Put(t, GridColumns - 1, row, Grey, 30);
    }
    for (int row = 6; row < 14; ++row)
        for (int column = 3; column < 9; ++column)
            Put(t, column, row, (row + column) % 2 == 0 ? Yellow : White, row < 10 ? 3 : 1);
    for (int column = 1; column < GridColumns - 1; ++column)
        Put(t, column, 18, DarkGreen, 1); // a hedge before the gates
    return t;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_examples FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const struct {
        const char* name;
        BrickTable table;
    } stages[] = {
        {"01-classic.DAT", Classic()},
        {"02-pyramid.DAT", Pyramid()},
        {"03-hardness-rising.DAT", HardnessRising()},
        {"04-heart.DAT", Heart()},
        {"05-fortress.DAT", Fortress()},
    };
    for (const auto& s : stages) {
        std::string reason;
        if (!WriteStageFile(folder + "/" + s.name, s.table, &reason)) {
            std::fprintf(stderr, "make_examples: %s: %s\n", s.name, reason.c_str());
            return 1;
        }
    }
    return 0;
}
