#include "UnifiedDiff.h"

#include <algorithm>
#include <vector>

namespace dovrane::stage {

namespace {

constexpr std::size_t Context = 3;

// The lines of the text, each with its '\n' if it has one.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

void Append(QByteArray& out, char mark, std::string_view line) {
    out += mark;
    out.append(line.data(), static_cast<qsizetype>(line.size()));
    if (line.empty() || line.back() != '\n')
        out += "\n\\ No newline at end of file\n";
}

// "START,COUNT" of a hunk that holds the lines [from, to) of a text of
// `size` lines; an empty one names the line after which it stands.
QByteArray Range(std::size_t from, std::size_t to, std::size_t size) {
    const std::size_t first = std::min(from, size);
    const std::size_t count = std::min(to, size) - first;
    return QByteArray::number(static_cast<qulonglong>(count == 0 ? first : first + 1)) + ',' +
           QByteArray::number(static_cast<qulonglong>(count));
}

} // namespace

QByteArray UnifiedDiff(const QByteArray& name, std::string_view before, std::string_view after) {
    const std::vector<std::string_view> a = Lines(before);
    const std::vector<std::string_view> b = Lines(after);
    const std::size_t total = std::max(a.size(), b.size());
    auto same = [&](std::size_t i) { return i < a.size() && i < b.size() && a[i] == b[i]; };

    QByteArray hunks;
    std::size_t i = 0;
    while (i < total) {
        while (i < total && same(i))
            ++i;
        if (i == total)
            break;
        // The hunk runs on while the changes are at most twice the context
        // apart, and takes the context on either side.
        const std::size_t start = i >= Context ? i - Context : 0;
        std::size_t end = i;
        for (std::size_t j = i; j < total;) {
            if (!same(j)) {
                end = ++j;
                continue;
            }
            std::size_t k = j;
            while (k < total && same(k))
                ++k;
            if (k == total || k - j > 2 * Context)
                break;
            j = k;
        }
        const std::size_t stop = std::min(total, end + Context);

        hunks +=
            "@@ -" + Range(start, stop, a.size()) + " +" + Range(start, stop, b.size()) + " @@\n";
        for (std::size_t x = start; x < stop;) {
            if (same(x)) {
                Append(hunks, ' ', a[x++]);
                continue;
            }
            std::size_t y = x;
            while (y < stop && !same(y))
                ++y;
            for (std::size_t k = x; k < y && k < a.size(); ++k)
                Append(hunks, '-', a[k]);
            for (std::size_t k = x; k < y && k < b.size(); ++k)
                Append(hunks, '+', b[k]);
            x = y;
        }
        i = stop;
    }
    if (hunks.isEmpty())
        return {};
    return "--- " + name + "\n+++ " + name + '\n' + hunks;
}

} // namespace dovrane::stage
