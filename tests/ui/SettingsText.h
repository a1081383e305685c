// Rules as Qt Test prints them when a comparison of GameSettings fails.
#pragma once

#include "GameSettings.h"

#include <QString>
#include <QtTest>

namespace dovrane {

inline char* toString(const GameSettings& s) {
    return QTest::toString(QStringLiteral("%1 px/s, +%2 up to %3x, paddle %4 px, %5 balls")
                               .arg(s.ballSpeed)
                               .arg(s.speedUp)
                               .arg(s.speedCap)
                               .arg(s.paddleWidth)
                               .arg(s.balls));
}

} // namespace dovrane
