// How much memory a full history takes: HistoryLimit steps that each change
// every one of the 481 slots (the largest step there is: an Open of a full
// stage over another, or a Clear All of one), pushed through the document as
// the editor pushes them. Prints the heap that the history holds, measured
// with mallinfo2 before and after, and per step.
//
//   bench_history
//
// Not a timing benchmark: it prints one figure, the one the document's
// comment on HistoryLimit quotes.

#include "Brick.h"
#include "StageDocument.h"

#include <QCoreApplication>

#include <malloc.h>

#include <cstdio>

using namespace dovrane;

namespace {

// Every slot holds a brick that differs from the one in the other table.
BrickTable Full(std::uint8_t hardness) {
    BrickTable t{};
    for (int k = 0; k < SlotCount; ++k)
        t[static_cast<std::size_t>(k)] = Brick{static_cast<std::int16_t>(k % 12 * 30),
                                               static_cast<std::int16_t>(k / 12 * 10),
                                               30,
                                               10,
                                               k,
                                               hardness};
    return t;
}

std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const BrickTable a = Full(1), b = Full(2);
    StageDocument document;
    const std::size_t before = HeapInUse();
    // One more than the limit, so that the oldest step has been dropped
    // and the history is as large as it gets.
    for (int i = 0; i <= StageDocument::HistoryLimit; ++i)
        document.Replace(i % 2 == 0 ? a : b, QString(), QStringLiteral("開く"));
    const std::size_t after = HeapInUse();
    const double bytes = static_cast<double>(after - before);
    std::printf("history of %d steps of %d slots each: %.1f MB (%.1f KB per step)\n",
                document.History().count(), SlotCount, bytes / 1e6,
                bytes / document.History().count() / 1e3);
    return 0;
}
