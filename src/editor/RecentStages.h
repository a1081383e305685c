// The stage files opened or saved last, newest first, at most Most of them,
// kept in the settings ("recent/size" and "recent/N/path"). Every editor
// that runs shares the one list: each call reads it anew from the settings,
// so that a stage another editor opened meanwhile stays in it. A path read
// back that is not an absolute file name is left out.
#pragma once

#include <QString>
#include <QStringList>

namespace dovrane {

class RecentStages {
  public:
    static constexpr int Most = 10;
    static constexpr int LongestPath = 4096;

    // The list, newest first.
    static QStringList Files();
    // The stage at path (an absolute file name) was opened or saved: it
    // comes first; the oldest beyond Most drop out.
    static void Add(const QString& path);
    // Takes path out of the list.
    static void Remove(const QString& path);
    static void Clear();

  private:
    static void Store(const QStringList& files);
};

} // namespace dovrane
