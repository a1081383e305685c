// The program's settings file in a temporary folder of the test's own, never
// the user's: a new folder for each case, since QSettings keeps the files it
// has read, by name.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace dovrane::test {

class SettingsFolder {
  public:
    // Settings from now on go to a new, empty folder; false if it cannot be
    // made or something is stored there all the same.
    bool Fresh() {
        dir_ = std::make_unique<QTemporaryDir>();
        if (!dir_->isValid())
            return false;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_->path());
        return QSettings().allKeys().isEmpty();
    }
    // Makes the settings file hold exactly `bytes`.
    bool Write(const QByteArray& bytes) const {
        const QString name = QSettings().fileName();
        if (!dir_ || !name.startsWith(dir_->path()) || !QDir().mkpath(QFileInfo(name).path()))
            return false;
        QFile file(name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

  private:
    std::unique_ptr<QTemporaryDir> dir_;
};

} // namespace dovrane::test
