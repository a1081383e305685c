// A unified diff of two texts, as format --diff prints it.
#pragma once

#include <QByteArray>

#include <string_view>

namespace dovrane::stage {

// A unified diff from `before` to `after`, both named `name` so that
// `patch -p0` applies it to that file, with three lines of context; empty
// when the texts are the same. Line i of one is set against line i of the
// other: that is the shortest diff for texts whose records keep their lines,
// and a correct one for any two texts.
QByteArray UnifiedDiff(const QByteArray& name, std::string_view before, std::string_view after);

} // namespace dovrane::stage
