#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <algorithm>
#include <optional>

namespace dovrane {

// Where a window of `size` opens beside the editor's frame: right of the
// palette, else right of the editor, else left of it, at the first of these
// places where the whole window is in `room`, at the editor's height. Where
// none is, the right edge of `room`, which leaves most of the canvas in view.
// Every place keeps the window inside `room` as far as its size allows.
inline QPoint PlaceBeside(const QRect& room, const QRect& editor,
                          const std::optional<QRect>& palette, QSize size) {
    constexpr int Gap = 16;
    int lefts[3];
    int count = 0;
    if (palette)
        lefts[count++] = palette->right() + 1 + Gap;
    lefts[count++] = editor.right() + 1 + Gap;
    lefts[count++] = editor.left() - Gap - size.width();
    int left = std::max(room.left(), room.right() + 1 - size.width());
    for (int i = 0; i < count; ++i) {
        if (lefts[i] >= room.left() && lefts[i] + size.width() - 1 <= room.right()) {
            left = lefts[i];
            break;
        }
    }
    const int top = std::clamp(editor.top(), room.top(),
                               std::max(room.top(), room.bottom() + 1 - size.height()));
    return {left, top};
}

} // namespace dovrane
