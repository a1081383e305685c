#include "StateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dovrane {

namespace {

QString Shown(const QString& folder) {
    return QDir::toNativeSeparators(folder);
}

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString ProblemOf(const QString& folder, const struct stat& info) {
    if (!S_ISDIR(info.st_mode))
        return QCoreApplication::translate("dovrane::StateFiles",
                                           "「%1」はフォルダーではありません")
            .arg(Shown(folder));
    if (info.st_uid != ::geteuid())
        return QCoreApplication::translate("dovrane::StateFiles",
                                           "「%1」の所有者は別のユーザーです")
            .arg(Shown(folder));
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QCoreApplication::translate("dovrane::StateFiles",
                                           "「%1」には他のユーザーも書き込めます")
            .arg(Shown(folder));
    return {};
}

} // namespace

QString StateFolder() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/dovrane");
}

QString FolderProblem(const QString& folder) {
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return QCoreApplication::translate("dovrane::StateFiles", "「%1」: %2")
            .arg(Shown(folder), SystemReason(errno));
    return ProblemOf(folder, info);
}

bool MakePrivateFolder(const QString& folder, QString* problem) {
    const auto fail = [problem](const QString& why) {
        if (problem)
            *problem = why;
        return false;
    };
    if (!QDir().mkpath(folder))
        return fail(FolderProblem(folder));
    // Opened without following a link, so that the mode changed is the
    // folder's own and never that of wherever a link points.
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ELOOP && errno != ENOTDIR)
            return fail(QCoreApplication::translate("dovrane::StateFiles", "「%1」: %2")
                            .arg(Shown(folder), SystemReason(errno)));
        const QString why = FolderProblem(folder); // a link: judged by what it reaches
        return why.isEmpty() || fail(why);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(QCoreApplication::translate("dovrane::StateFiles", "「%1」: %2")
                        .arg(Shown(folder), SystemReason(error)));
    }
    if (info.st_uid == ::geteuid() && (info.st_mode & 077) != 0 && ::fchmod(fd, 0700) == 0)
        info.st_mode &= ~static_cast<mode_t>(077);
    ::close(fd);
    const QString why = ProblemOf(folder, info);
    return why.isEmpty() || fail(why);
}

bool WritePrivateFile(const QString& name, const QByteArray& bytes, QString* reason) {
    QSaveFile file(name);
    if (file.open(QIODevice::WriteOnly)) {
        // Best effort: some file systems keep no modes, and the folder is
        // its owner's alone anyway.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // Flushed before the commit: QSaveFile checks only the writes that
        // reach the file within write(), and would commit a file cut short
        // when the buffer's last write failed (a full disk, a size limit).
        if (file.write(bytes) == bytes.size() && file.flush() && file.commit())
            return true;
    }
    if (reason)
        *reason = file.errorString();
    return false;
}

} // namespace dovrane
