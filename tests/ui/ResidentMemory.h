// The memory a long run or a benchmark reports: what this process holds in
// RAM now.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace dovrane::test {

// Resident memory of this process in KiB, from /proc/self/status; -1 when it
// cannot be read.
inline long ResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace dovrane::test
