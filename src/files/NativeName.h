// The one conversion from a file name as Qt holds it to the bytes the system
// takes, which the model's file functions (StageFile.h) are given: Qt's file
// name encoding, so that any name Qt can open reaches the same file.
#pragma once

#include <QFile>
#include <QString>

#include <string>

namespace dovrane {

inline std::string NativeName(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace dovrane
