// Colours travel through the program as 0x00BBGGRR integers, red in the low
// byte; this is where they meet Qt's colours. Only the low 24 bits count: a
// file may set the top byte, which does not change the colour drawn.
#pragma once

#include <QColor>
#include <QRgb>
#include <QString>

#include <cstdint>

namespace dovrane {

// The colour as a pixel value, without building a QColor: the redraw asks
// for it once per box.
inline QRgb ToQRgb(std::int32_t bgr) {
    const auto v = static_cast<std::uint32_t>(bgr);
    return qRgb(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                static_cast<int>((v >> 16) & 0xFF));
}

inline QColor ToQColor(std::int32_t bgr) {
    return QColor(ToQRgb(bgr));
}

// The red, green and blue of a colour; its alpha is dropped.
inline std::int32_t FromQColor(const QColor& c) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(c.red()) |
                                     static_cast<std::uint32_t>(c.green()) << 8 |
                                     static_cast<std::uint32_t>(c.blue()) << 16);
}

// "#RRGGBB" in upper-case hexadecimal, as export and the tooltip write it.
inline QString ColorName(std::int32_t bgr) {
    return ToQColor(bgr).name(QColor::HexRgb).toUpper();
}

} // namespace dovrane
