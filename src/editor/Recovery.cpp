#include "Recovery.h"

#include "Handover.h"
#include "NativeName.h"
#include "StageDocument.h"
#include "StageFile.h"
#include "StateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace dovrane {

namespace {

constexpr qint64 MaxInfoSize = 64 * 1024;
const QByteArray InfoMagic = QByteArrayLiteral("dovrane-recovery 1");

QString FileOf(const QString& id, const char* suffix) {
    return StateFolder() + QLatin1Char('/') + id + QLatin1String(suffix);
}

// Ids are what QUuid writes; anything else in the folder is not ours.
bool IsId(const QString& id) {
    return !id.isEmpty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || c == QLatin1Char('-');
    });
}

std::unique_ptr<QLockFile> LockOf(const QString& id) {
    auto lock = std::make_unique<QLockFile>(FileOf(id, ".lock"));
    // Held for as long as its editor runs; only an editor that has ended
    // (its process is gone) leaves a lock that another may take.
    lock->setStaleLockTime(0);
    return lock;
}

// Runs on the writer's thread.
void WriteCopy(const RecoveredStage& stage) {
    if (!MakePrivateFolder(StateFolder()))
        return;
    const QString stageFile = FileOf(stage.id, ".DAT");
    // A new copy is readable by its owner only; the stage writer keeps the
    // mode of the file it replaces.
    const int fd =
        ::open(NativeName(stageFile).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    if (!WriteStageFile(NativeName(stageFile), stage.table))
        return;
    WritePrivateFile(FileOf(stage.id, ".info"), FormatRecoveryInfo(stage));
}

void RemoveCopy(const QString& id) {
    QFile::remove(FileOf(id, ".info"));
    QFile::remove(FileOf(id, ".DAT"));
}

} // namespace

QByteArray FormatRecoveryInfo(const RecoveredStage& stage) {
    // The path is percent-encoded, so that a name with a line break in it
    // stays on its line.
    return InfoMagic + "\npath=" + QFile::encodeName(stage.path).toPercentEncoding() +
           "\nsaved=" + QByteArray::number(stage.savedAt.toMSecsSinceEpoch()) +
           "\nlost-line=" + QByteArray::number(stage.lostLine) + "\n";
}

bool ParseRecoveryInfo(const QByteArray& bytes, RecoveredStage& stage) {
    if (bytes.size() > MaxInfoSize)
        return false;
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.isEmpty() || lines.front() != InfoMagic)
        return false;
    bool havePath = false, haveSaved = false, haveLine = false;
    for (const QByteArray& line : lines) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals), value = line.mid(equals + 1);
        if (key == "path") {
            stage.path = QFile::decodeName(QByteArray::fromPercentEncoding(value));
            havePath = stage.path.isEmpty() || QDir::isAbsolutePath(stage.path);
        } else if (key == "saved") {
            const qint64 ms = value.toLongLong(&haveSaved);
            stage.savedAt = QDateTime::fromMSecsSinceEpoch(ms);
            haveSaved = haveSaved && stage.savedAt.isValid();
        } else if (key == "lost-line") {
            stage.lostLine = value.toULongLong(&haveLine);
        }
    }
    return havePath && haveSaved && haveLine;
}

Recovery::Recovery(StageDocument& document, QObject* parent)
    : QObject(parent), document_(document) {
    writer_.setMaxThreadCount(1);
    timer_.setSingleShot(true);
    timer_.setInterval(WriteInterval);
    connect(&timer_, &QTimer::timeout, this, &Recovery::WriteDue);
    connect(&document_, &StageDocument::TableChanged, this, &Recovery::StageChanged);
    connect(&document_, &StageDocument::ModifiedChanged, this, &Recovery::StageChanged);
}

Recovery::~Recovery() {
    timer_.stop();
    if (document_.IsModified())
        WriteDue();
    writer_.waitForDone();
}

void Recovery::WaitForWrites() {
    writer_.waitForDone();
}

QString Recovery::OwnId() {
    if (id_.isEmpty()) {
        id_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
        MakePrivateFolder(StateFolder());
        lock_ = LockOf(id_);
        lock_->tryLock(0);
    }
    return id_;
}

void Recovery::StageChanged() {
    if (!document_.IsModified()) {
        timer_.stop();
        RemoveOwnCopy();
    } else if (!timer_.isActive()) {
        timer_.start();
    }
}

void Recovery::WriteDue() {
    if (!document_.IsModified())
        return;
    RecoveredStage stage;
    stage.id = OwnId();
    stage.path = document_.CurrentPath();
    stage.savedAt = QDateTime::currentDateTime();
    stage.lostLine = document_.LostLine();
    stage.table = document_.Table();
    StartTask(writer_, [stage] { WriteCopy(stage); });
}

void Recovery::RemoveOwnCopy() {
    if (id_.isEmpty())
        return;
    StartTask(writer_, [id = id_] { RemoveCopy(id); });
}

std::vector<RecoveredStage> Recovery::Orphans() {
    std::vector<RecoveredStage> stages;
    const QDir folder(StateFolder());
    const QStringList infos = folder.entryList({QStringLiteral("*.info")}, QDir::Files);
    for (const QString& name : infos) {
        const QString id = QFileInfo(name).completeBaseName();
        if (!IsId(id) || id == id_ || found_.count(id) != 0)
            continue;
        std::unique_ptr<QLockFile> lock = LockOf(id);
        if (!lock->tryLock(0))
            continue; // its editor still runs
        RecoveredStage stage;
        stage.id = id;
        QFile info(FileOf(id, ".info"));
        if (!info.open(QIODevice::ReadOnly) ||
            !ParseRecoveryInfo(info.read(MaxInfoSize + 1), stage))
            continue;
        ClearAllBricks(stage.table);
        if (ReadStageFile(NativeName(FileOf(id, ".DAT")), stage.table).status !=
            StageReadResult::Status::Read)
            continue;
        found_[id] = std::move(lock);
        stages.push_back(std::move(stage));
    }
    std::sort(stages.begin(), stages.end(), [](const RecoveredStage& a, const RecoveredStage& b) {
        return a.savedAt > b.savedAt;
    });
    return stages;
}

void Recovery::Adopt(const RecoveredStage& stage) {
    const auto it = found_.find(stage.id);
    if (it == found_.end())
        return;
    WaitForWrites();
    if (!id_.isEmpty())
        RemoveCopy(id_);
    id_ = stage.id;
    lock_ = std::move(it->second);
    found_.erase(it);
    StageChanged();
}

void Recovery::Discard(const RecoveredStage& stage) {
    const auto it = found_.find(stage.id);
    if (it == found_.end())
        return;
    RemoveCopy(stage.id);
    found_.erase(it); // unlocks, which removes the lock file
}

void Recovery::LetGoOfOthers() {
    found_.clear();
}

} // namespace dovrane
