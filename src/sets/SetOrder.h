// Writing a set's play order into its set file, dovrane-set.json, as the
// stage list does when a row is dragged to another place: "order" is set to
// the new order and everything else the file holds is kept, the keys this
// program knows and those it does not. The file is written in one form
// whatever form it had: keys in a fixed order (those of the format in its
// order, then any others by name), two spaces of indentation, arrays of
// numbers on one line and other arrays one item a line.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace dovrane {

// The text of a set file with its "order" set to `order`, from the text it
// has now (empty: a new file). Nothing when that text is not a JSON object
// (then *problem, if given, says why): a file the person must mend is not
// replaced.
std::optional<QByteArray> SetFileWithOrder(const QByteArray& text, const QStringList& order,
                                           QString* problem = nullptr);

// Writes the order into the set file of the folder, made if it is absent,
// through the safe writer (a temporary file renamed over it: a failure
// leaves the file that was there). False with *problem when the file could
// not be read (it is not a regular file, larger than MaxSetFileBytes, not
// a JSON object) or written.
bool WriteSetOrder(const QString& folder, const QStringList& order, QString* problem = nullptr);

} // namespace dovrane
