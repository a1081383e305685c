// Colours travel through the program as 0x00BBGGRR integers.
#pragma once

#include <QColor>

#include <cstdint>

namespace dovrane {

// The low 24 bits as red, green and blue; a file may set the top byte, which
// does not change the colour drawn.
inline QColor ToQColor(std::int32_t bgr) {
    const auto v = static_cast<std::uint32_t>(bgr);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}

// The same colour as a pixel value, without building a QColor: the redraw
// asks for it once per box.
inline QRgb ToQRgb(std::int32_t bgr) {
    const auto v = static_cast<std::uint32_t>(bgr);
    return qRgb(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                static_cast<int>((v >> 16) & 0xFF));
}

inline std::int32_t FromQColor(const QColor& c) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(c.red()) |
                                     static_cast<std::uint32_t>(c.green()) << 8 |
                                     static_cast<std::uint32_t>(c.blue()) << 16);
}

} // namespace dovrane
