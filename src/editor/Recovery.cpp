#include "Recovery.h"

#include "Handover.h"
#include "NativeName.h"
#include "StageDocument.h"
#include "StageFile.h"
#include "StateFiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QUuid>

#include <algorithm>
#include <optional>
#include <sstream>

namespace dovrane {

namespace {

// A description is a few hundred bytes and a stage's text some kilobytes:
// anything far larger is not a copy, and is not read whole.
constexpr qint64 MaxInfoSize = 64 * 1024;
constexpr qint64 MaxCopySize = 1024 * 1024;
const QByteArray CopyMagic = QByteArrayLiteral("dovrane-recovery 2");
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

std::shared_ptr<QLockFile> LockOf(const QString& id) {
    auto lock = std::make_shared<QLockFile>(FileOf(id, ".lock"));
    // Held for as long as its editor runs; only an editor that has ended
    // (its process is gone) leaves a lock that another may take.
    lock->setStaleLockTime(0);
    return lock;
}

QByteArray Hash(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A described path: percent-decoded, absolute or empty. A NUL would cut
// the name short where the system reads it; every other byte is a legal
// name and is kept.
bool ReadPath(const QByteArray& value, QString& path) {
    const QByteArray bytes = QByteArray::fromPercentEncoding(value);
    if (bytes.contains('\0'))
        return false;
    path = QFile::decodeName(bytes);
    return path.isEmpty() || QDir::isAbsolutePath(path);
}

// Reads the "key=value" lines of a description after its magic line; false
// when a key comes twice.
bool ReadFields(const QList<QByteArray>& lines, std::map<QByteArray, QByteArray>& fields) {
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype equals = lines[i].indexOf('=');
        if (equals < 0)
            continue;
        if (!fields.emplace(lines[i].left(equals), lines[i].mid(equals + 1)).second)
            return false;
    }
    return true;
}

bool ReadDescription(const std::map<QByteArray, QByteArray>& fields, RecoveredStage& stage) {
    const auto path = fields.find("path"), saved = fields.find("saved"),
               line = fields.find("lost-line");
    if (path == fields.end() || saved == fields.end() || line == fields.end())
        return false;
    bool numbers = false, lineOk = false;
    const qint64 ms = saved->second.toLongLong(&numbers);
    stage.savedAt = QDateTime::fromMSecsSinceEpoch(ms);
    stage.lostLine = line->second.toULongLong(&lineOk);
    return ReadPath(path->second, stage.path) && numbers && lineOk && stage.savedAt.isValid();
}

struct Written {
    QString id;
    std::uint64_t serial = 0;
    bool ok = false;
    QString reason;
};

// Runs on the writer's thread.
Written WriteCopy(const RecoveredStage& stage, std::uint64_t serial) {
    Written written{stage.id, serial, false, {}};
    if (!MakePrivateFolder(StateFolder(), &written.reason) ||
        !WritePrivateFile(FileOf(stage.id, ".recovery"), FormatRecoveryCopy(stage),
                          &written.reason))
        return written;
    // A copy of an older editor's, adopted, now lives in the one file.
    QFile::remove(FileOf(stage.id, ".info"));
    QFile::remove(FileOf(stage.id, ".DAT"));
    written.ok = true;
    return written;
}

void RemoveCopy(const QString& id) {
    for (const char* suffix : {".recovery", ".info", ".DAT"})
        QFile::remove(FileOf(id, suffix));
}

QByteArray ReadSome(const QString& name, qint64 limit) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.read(limit + 1) : QByteArray();
}

// The files of one id in the state folder.
struct Files {
    bool copy = false, info = false, dat = false;
    QStringList leftovers; // temporary files of its writers, and anything else of its name
};

// A copy of the one-file form, or of the older pair, or an older editor's
// stage file whose description never got written (offered as a stage
// without a file), as far as it can be read.
std::optional<RecoveredStage> ReadCopy(const QString& id, const Files& files) {
    RecoveredStage stage;
    if (files.copy && ParseRecoveryCopy(ReadSome(FileOf(id, ".recovery"), MaxCopySize), stage)) {
        stage.id = id;
        return stage;
    }
    if (!files.dat)
        return std::nullopt;
    const QString stageFile = FileOf(id, ".DAT");
    stage = RecoveredStage{};
    stage.id = id;
    if (files.info) {
        if (!ParseRecoveryInfo(ReadSome(FileOf(id, ".info"), MaxInfoSize), stage))
            return std::nullopt;
    } else {
        const QFileInfo info(stageFile);
        if (info.size() == 0)
            return std::nullopt;
        stage.savedAt = info.lastModified();
    }
    if (ReadStageFile(NativeName(stageFile), stage.table).status != StageReadResult::Status::Read)
        return std::nullopt;
    // These descriptions name no version of the file: one written after the
    // copy counts as a change.
    if (!stage.path.isEmpty()) {
        const FileIdentity now = IdentityOf(NativeName(stage.path));
        if (now.exists && now.modifiedNs <= stage.savedAt.toMSecsSinceEpoch() * 1'000'000)
            stage.file = now;
    }
    return stage;
}

// Whether a copy's path names the file at path: the same name, or one file
// through links.
bool SameStageFile(const QString& copyPath, const QString& path) {
    if (copyPath.isEmpty() || path.isEmpty())
        return false;
    return copyPath == path ||
           SameFile(IdentityOf(NativeName(copyPath)), IdentityOf(NativeName(path)));
}

// Whether the copy's file holds the copy's stage already (a stage saved by
// other means, or an Open redone after a Save): then there is nothing in it
// to offer. Files far larger than a stage are not read for this.
bool FileHoldsCopy(const RecoveredStage& stage) {
    if (stage.path.isEmpty())
        return false;
    const std::string name = NativeName(stage.path);
    const FileIdentity file = IdentityOf(name);
    if (!file.exists || file.size > MaxCopySize)
        return false;
    BrickTable table{};
    if (ReadStageFile(name, table).status != StageReadResult::Status::Read)
        return false;
    return std::equal(table.begin(), table.begin() + GridCellCount, stage.table.begin());
}

bool Newer(const RecoveredStage& a, const RecoveredStage& b) {
    return a.savedAt > b.savedAt;
}

} // namespace

QByteArray FormatRecoveryCopy(const RecoveredStage& stage) {
    const std::string text = FormatStage(stage.table);
    const QByteArray stageText(text.data(), static_cast<qsizetype>(text.size()));
    // The path is percent-encoded, so that a name with a line break in it
    // stays on its line.
    return CopyMagic + "\npath=" + QFile::encodeName(stage.path).toPercentEncoding() +
           "\nsaved=" + QByteArray::number(stage.savedAt.toMSecsSinceEpoch()) +
           "\nlost-line=" + QByteArray::number(stage.lostLine) +
           "\nfile=" + QByteArray::fromStdString(FormatIdentity(stage.file)) +
           "\nstage-sha256=" + Hash(stageText) + "\n\n" + stageText;
}

bool ParseRecoveryCopy(const QByteArray& bytes, RecoveredStage& stage) {
    if (bytes.size() > MaxCopySize)
        return false;
    const qsizetype end = bytes.indexOf("\n\n");
    if (end < 0 || end > MaxInfoSize)
        return false;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    std::map<QByteArray, QByteArray> fields;
    if (lines.front() != CopyMagic || !ReadFields(lines, fields))
        return false;
    RecoveredStage read;
    const auto file = fields.find("file"), hash = fields.find("stage-sha256");
    const QByteArray stageText = bytes.mid(end + 2);
    if (!ReadDescription(fields, read) || file == fields.end() || hash == fields.end() ||
        !ParseIdentity(file->second.toStdString(), read.file) || hash->second != Hash(stageText))
        return false;
    std::istringstream in(stageText.toStdString());
    ReadStage(in, read.table);
    read.id = stage.id;
    stage = std::move(read);
    return true;
}

bool ParseRecoveryInfo(const QByteArray& bytes, RecoveredStage& stage) {
    if (bytes.size() > MaxInfoSize)
        return false;
    const QList<QByteArray> lines = bytes.split('\n');
    std::map<QByteArray, QByteArray> fields;
    return lines.front() == InfoMagic && ReadFields(lines, fields) &&
           ReadDescription(fields, stage);
}

bool FileChangedSince(const RecoveredStage& stage, FileIdentity* now) {
    const FileIdentity there =
        stage.path.isEmpty() ? FileIdentity{} : IdentityOf(NativeName(stage.path));
    if (now)
        *now = there;
    return there.exists && there != stage.file;
}

Recovery::Recovery(StageDocument& document, QObject* parent)
    : QObject(parent), document_(document), inbox_(new CallInbox(this)) {
    writer_.setMaxThreadCount(1);
    timer_.setSingleShot(true);
    timer_.setInterval(WriteInterval);
    connect(&timer_, &QTimer::timeout, this, &Recovery::WriteDue);
    connect(&document_, &StageDocument::TableChanged, this, &Recovery::StageChanged);
    connect(&document_, &StageDocument::ModifiedChanged, this, [this](bool modified) {
        // Told once the history has settled: the run is the one that ends
        // up shown. Its edits reached a file, or undo came back to it.
        if (!modified) {
            timer_.stop();
            RemoveCopyOf(document_.Run());
        }
        StageChanged();
    });
    connect(&document_, &StageDocument::RunEnding, this, &Recovery::RunEnding);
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

Recovery::Own& Recovery::OwnOf(std::uint64_t run) {
    const auto it = own_.find(run);
    if (it != own_.end())
        return it->second;
    Own own;
    own.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    MakePrivateFolder(StateFolder());
    own.lock = LockOf(own.id);
    own.lock->tryLock(0);
    return own_[run] = std::move(own);
}

void Recovery::StageChanged() {
    // An edit is copied within a second or two, however many follow it.
    if (document_.IsModified() && !timer_.isActive())
        timer_.start();
}

void Recovery::RunEnding() {
    // The run's last edits go to its copy before the stage moves on.
    if (timer_.isActive() && document_.IsModified())
        WriteDue();
}

void Recovery::WriteDue() {
    timer_.stop();
    if (!document_.IsModified())
        return;
    Own& own = OwnOf(document_.Run());
    RecoveredStage stage;
    stage.id = own.id;
    stage.path = own.path = document_.CurrentPath();
    // In UTC: the writer's thread turns it into a number, and a local time
    // would have the C library's time zone read there and here at once.
    stage.savedAt = QDateTime::currentDateTimeUtc();
    stage.lostLine = document_.LostLine();
    stage.file = document_.Identity();
    stage.table = document_.Table();
    const std::uint64_t serial = ++own.handed;
    StartTask(writer_, [this, stage, serial, inbox = inbox_] {
        const Written written = WriteCopy(stage, serial);
        inbox->Post(
            [this, written] { WriteDone(written.id, written.serial, written.ok, written.reason); });
    });
}

void Recovery::WriteDone(const QString& id, std::uint64_t serial, bool ok, const QString& reason) {
    const auto it = std::find_if(own_.begin(), own_.end(),
                                 [&](const auto& entry) { return entry.second.id == id; });
    if (it == own_.end())
        return; // removed since
    if (ok) {
        it->second.kept = serial;
        failureTold_ = false;
        return;
    }
    if (failureTold_ || quiet_)
        return;
    failureTold_ = true;
    emit Problem(tr("復元用のコピーを書き込めません（%1）。"
                    "保存するまで、変更は失われるおそれがあります。")
                     .arg(reason));
}

bool Recovery::Flush() {
    if (!document_.IsModified())
        return true;
    WriteDue();
    quiet_ = true;
    writer_.waitForDone();
    QCoreApplication::sendPostedEvents(inbox_, 0);
    quiet_ = false;
    const auto it = own_.find(document_.Run());
    return it != own_.end() && it->second.handed != 0 && it->second.kept == it->second.handed;
}

void Recovery::RemoveCopyOf(std::uint64_t run) {
    const auto it = own_.find(run);
    if (it == own_.end())
        return;
    // The lock goes with the task, once the files are gone.
    StartTask(writer_, [id = it->second.id, lock = it->second.lock] { RemoveCopy(id); });
    own_.erase(it);
}

bool Recovery::FolderTrusted() {
    if (folderTold_)
        return false; // for the rest of this editor's life
    if (!QFileInfo::exists(StateFolder()))
        return true;
    const QString problem = FolderProblem(StateFolder());
    if (problem.isEmpty())
        return true;
    folderTold_ = true;
    emit Problem(tr("復元用のコピーのフォルダーが安全ではないため、"
                    "コピーを読み込みません（%1）。")
                     .arg(problem));
    return false;
}

template <typename Accept> std::vector<RecoveredStage> Recovery::Scan(const Accept& accept) {
    std::vector<RecoveredStage> stages;
    if (!FolderTrusted())
        return stages;
    const QDir folder(StateFolder());
    std::map<QString, Files> byId;
    const QStringList names =
        folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        // The writers' temporary files: ".<id>.DAT.XXXXXX", "<id>.recovery.XXXXXX".
        const QString bare = name.startsWith(QLatin1Char('.')) ? name.mid(1) : name;
        const QString id = bare.section(QLatin1Char('.'), 0, 0);
        if (!IsId(id))
            continue;
        Files& files = byId[id];
        if (name == id + QStringLiteral(".recovery"))
            files.copy = true;
        else if (name == id + QStringLiteral(".info"))
            files.info = true;
        else if (name == id + QStringLiteral(".DAT"))
            files.dat = true;
        else if (name != id + QStringLiteral(".lock"))
            files.leftovers << name;
    }
    for (const auto& [id, files] : byId) {
        const bool own = std::any_of(own_.begin(), own_.end(),
                                     [&](const auto& entry) { return entry.second.id == id; });
        if (own || found_.count(id) != 0)
            continue;
        // A copy read before and not wanted then is for another file: its
        // path never changes.
        if (const auto seen = seen_.find(id);
            seen != seen_.end() && files.copy && files.leftovers.isEmpty()) {
            RecoveredStage known;
            known.id = id;
            known.path = seen->second;
            if (!accept(known))
                continue;
        }
        std::shared_ptr<QLockFile> lock = LockOf(id);
        if (!lock->tryLock(0))
            continue; // its editor still runs
        // Its editor has ended: what it left half-done goes, and the lock
        // file with it unless the copy is kept for this editor.
        for (const QString& leftover : files.leftovers)
            QFile::remove(folder.filePath(leftover));
        std::optional<RecoveredStage> stage = ReadCopy(id, files);
        if (stage && !accept(*stage)) {
            seen_[id] = stage->path;
            continue;
        }
        if (!stage || FileHoldsCopy(*stage)) {
            RemoveCopy(id);
            continue;
        }
        found_[id] = std::move(lock);
        stages.push_back(std::move(*stage));
    }
    std::sort(stages.begin(), stages.end(), Newer);
    return stages;
}

std::vector<RecoveredStage> Recovery::Orphans() {
    return Scan([](const RecoveredStage&) { return true; });
}

std::vector<RecoveredStage> Recovery::CopiesOf(const QString& path) {
    // This editor's copies of earlier runs, as last written.
    std::vector<RecoveredStage> stages;
    bool settled = false;
    for (const auto& [run, own] : own_) {
        if (run == document_.Run() || !SameStageFile(own.path, path))
            continue;
        if (!settled) { // the writes in flight, and what they tell
            WaitForWrites();
            QCoreApplication::sendPostedEvents(inbox_, 0);
            settled = true;
        }
        RecoveredStage stage;
        if (own.kept == 0 ||
            !ParseRecoveryCopy(ReadSome(FileOf(own.id, ".recovery"), MaxCopySize), stage))
            continue;
        stage.id = own.id;
        stages.push_back(std::move(stage));
    }
    // Those that the file holds already have nothing left to offer.
    for (auto it = stages.begin(); it != stages.end();)
        if (FileHoldsCopy(*it)) {
            RemoveCopyOf(std::find_if(own_.begin(), own_.end(), [&](const auto& entry) {
                             return entry.second.id == it->id;
                         })->first);
            it = stages.erase(it);
        } else {
            ++it;
        }
    for (RecoveredStage& stage :
         Scan([&](const RecoveredStage& s) { return SameStageFile(s.path, path); }))
        stages.push_back(std::move(stage));
    std::stable_sort(stages.begin(), stages.end(), Newer);
    return stages;
}

std::shared_ptr<QLockFile> Recovery::TakeLock(const QString& id) {
    std::shared_ptr<QLockFile> lock;
    if (const auto found = found_.find(id); found != found_.end()) {
        lock = std::move(found->second);
        found_.erase(found);
        return lock;
    }
    // A copy of this editor's from an earlier run.
    for (auto it = own_.begin(); it != own_.end(); ++it)
        if (it->second.id == id && it->first != document_.Run()) {
            lock = std::move(it->second.lock);
            own_.erase(it);
            break;
        }
    return lock;
}

void Recovery::Adopt(const RecoveredStage& stage) {
    std::shared_ptr<QLockFile> lock = TakeLock(stage.id);
    if (!lock)
        return;
    RemoveCopyOf(document_.Run());
    Own& own = own_[document_.Run()];
    own.id = stage.id;
    own.lock = std::move(lock);
    own.path = stage.path;
    StageChanged();
}

void Recovery::Discard(const RecoveredStage& stage) {
    if (std::shared_ptr<QLockFile> lock = TakeLock(stage.id))
        StartTask(writer_, [id = stage.id, lock] { RemoveCopy(id); });
}

void Recovery::LetGoOfOthers() {
    found_.clear(); // unlocks, which removes the lock files
}

} // namespace dovrane
