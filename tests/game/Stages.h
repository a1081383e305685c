// Stages and checks shared by the game tests.
#pragma once

#include "Brick.h"
#include "Game.h"
#include "Random.h"

#include <cstdint>
#include <string>

namespace dovrane::test {

// A brick whose painted box is exactly [left, right) x [top, bottom).
inline Brick BrickAt(int left, int top, int right, int bottom, int hardness = 1) {
    return Brick{static_cast<std::int16_t>(left - 1),
                 static_cast<std::int16_t>(top - 1),
                 static_cast<std::uint8_t>(right - left + 1),
                 static_cast<std::uint8_t>(bottom - top + 1),
                 0x00FFFFFF,
                 static_cast<std::uint8_t>(hardness)};
}

// Every cell filled, as the mouse places bricks.
inline BrickTable FullStage(int hardness) {
    BrickTable t{};
    for (int k = 0; k < GridCellCount; ++k) {
        t[static_cast<std::size_t>(k)] =
            PlacedBrick(k, Brush{0x00FFFFFF, static_cast<std::uint8_t>(hardness)});
    }
    return t;
}

// A random stage: some cells of the grid as the mouse fills them, and some
// slots (480 among them) with any position and size near the field, so that
// bricks overlap, stick out of the field, are 0 or 1 pixel wide or lie
// where they are not in play. Hardness from 1 to maxHardness.
inline BrickTable RandomStage(std::uint64_t seed, int maxHardness) {
    SplitMix64 r(seed);
    BrickTable t{};
    const int density = static_cast<int>(r.next() % 60) + 5; // per cent of cells
    auto hardness = [&] {
        return static_cast<std::uint8_t>(
            1 + static_cast<int>(r.next() % static_cast<unsigned>(maxHardness)));
    };
    for (int k = 0; k < GridCellCount; ++k) {
        if (static_cast<int>(r.next() % 100) >= density)
            continue;
        t[static_cast<std::size_t>(k)] =
            Brick{static_cast<std::int16_t>((k % GridColumns) * CellWidth),
                  static_cast<std::int16_t>((k / GridColumns) * CellHeight),
                  CellWidth,
                  CellHeight,
                  0,
                  hardness()};
    }
    for (int n = 0; n < 25; ++n) {
        const std::size_t slot = n == 0 ? 480 : static_cast<std::size_t>(r.next() % GridCellCount);
        t[slot] =
            Brick{static_cast<std::int16_t>(static_cast<int>(r.next() % 440) - 40),
                  static_cast<std::int16_t>(static_cast<int>(r.next() % 480) - 40),
                  static_cast<std::uint8_t>(r.next() % 256 < 40 ? r.next() % 3 : r.next() % 120),
                  static_cast<std::uint8_t>(r.next() % 256 < 40 ? r.next() % 3 : r.next() % 40),
                  0,
                  hardness()};
    }
    return t;
}

// Whether the ball overlaps a brick with hardness left or the paddle, or
// lies outside the walls; empty when all is well.
inline std::string WhatOverlaps(const Game& game) {
    const Game::Ball& b = game.ball();
    auto overlaps = [&](double left, double top, double right, double bottom) {
        return b.x < right && b.x + Game::BallSize > left && b.y < bottom &&
               b.y + Game::BallSize > top;
    };
    if (!(b.x >= 0 && b.x + Game::BallSize <= Game::FieldWidth && b.y >= 0))
        return "outside the walls";
    for (const PlayBrick& brick : game.bricks()) {
        if (brick.hardness > 0 &&
            overlaps(brick.box.left, brick.box.top, brick.box.right, brick.box.bottom))
            return "inside the brick of slot " + std::to_string(brick.slot);
    }
    if (overlaps(game.paddleX(), Game::PaddleTop, game.paddleX() + game.paddleWidth(),
                 Game::PaddleTop + Game::PaddleHeight))
        return "inside the paddle";
    return {};
}

} // namespace dovrane::test
