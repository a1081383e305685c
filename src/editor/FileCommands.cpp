// The File menu: Open, Save and Save As through the editor's file dialog,
// the offers of recovery copies, the question before a close that would
// lose edits, and the stages opened or saved last.
#include "Dovrane.h"

#include "Japanese.h"
#include "Messages.h"
#include "RecentStages.h"
#include "Recovery.h"
#include "StageDocument.h"
#include "StageFileWatch.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace dovrane {

namespace {

const char* const StageFilter =
    QT_TRANSLATE_NOOP("dovrane::Dovrane", "データファイル(*.DAT)|*.DAT");

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

std::string NativeName(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString When(const QDateTime& time) {
    return InterfaceLocale().toString(time.toLocalTime(), QLocale::ShortFormat);
}

QString When(const FileIdentity& file) {
    return When(QDateTime::fromMSecsSinceEpoch(file.modifiedNs / 1'000'000));
}

// The offer of a copy ends with the question; a copy whose file was saved
// again since says so before it.
QString Offer(const QString& opening, const RecoveredStage& stage) {
    FileIdentity now;
    const QString since =
        FileChangedSince(stage, &now)
            ? QCoreApplication::translate("dovrane::Dovrane",
                                          "そのあと、ファイルは別に保存されています（%1 の時点）。")
                  .arg(When(now))
            : QString();
    return opening + since + QCoreApplication::translate("dovrane::Dovrane", "復元しますか？");
}

} // namespace

QString Dovrane::DataFolder() {
    // Appended directly: a current directory of "/" gives "//data/".
    return QDir::currentPath() + QStringLiteral("/data/");
}

QString Dovrane::AskFileName(FileQuestion question) {
    CommonDialog& dialog = *CommonDialog1;
    dialog.CancelError = true;
    dialog.DialogTitle =
        question == FileQuestion::Open ? tr("ファイルを開く") : tr("ファイルを保存");
    dialog.InitDir = DataFolder();
    dialog.Filter = tr(StageFilter);
    // Open leaves FileName alone: its dialog starts with the name chosen
    // last. Save As starts empty.
    if (question == FileQuestion::SaveAs)
        dialog.FileName.clear();
    const CommonDialog::Result result =
        question == FileQuestion::Open ? dialog.ShowOpen() : dialog.ShowSave();
    return result == CommonDialog::Result::Cancelled ? QString() : dialog.FileName;
}

void Dovrane::open_Click() {
    if (const QString name = AskFileName(FileQuestion::Open); !name.isEmpty())
        OpenStage(name);
}

bool Dovrane::OpenStage(const QString& name) {
    const QString absolute = QFileInfo(name).absoluteFilePath(); // as the document keeps it
    if (OfferCopyOf(absolute))
        return true;
    return TellOpened(stage_->Open(name), absolute);
}

bool Dovrane::TellOpened(const StageDocument::OpenResult& result, const QString& absolute,
                         bool later) {
    const auto tell = [this, later](QMessageBox::Icon icon, const QString& text) {
        if (later)
            ShowMessageLater(this, icon, text);
        else
            ShowMessage(this, icon, text);
    };
    switch (result.status) {
    case StageDocument::OpenResult::Status::Unreadable:
        tell(QMessageBox::Critical,
             tr("ファイル「%1」を読み込めませんでした。").arg(Shown(absolute)) +
                 QStringLiteral("\n\n") + result.reason);
        return false;
    case StageDocument::OpenResult::Status::NotAStage:
        tell(QMessageBox::Warning,
             tr("「%1」はステージのファイルではありません。").arg(Shown(absolute)));
        return false;
    case StageDocument::OpenResult::Status::Opened:
        RecentStages::Add(absolute);
        FillRecentMenu();
        if (stage_->LostLine() != 0)
            tell(QMessageBox::Warning,
                 tr("このファイルにはステージとして読めない部分があります（%1 "
                    "行目）。保存すると、その部分は失われます。")
                     .arg(stage_->LostLine()));
        return true;
    case StageDocument::OpenResult::Status::New:
        return true;
    }
    return true;
}

void Dovrane::FileChangedOutside() {
    if (!stage_->IsModified()) {
        ReadFileAgain();
        return;
    }
    outsideChangeDue_ = true;
    outsideChangePath_ = CurrentPath();
    outsideChangeRun_ = stage_->Run();
    AskAboutOutsideChange();
}

void Dovrane::AskAboutOutsideChange() {
    if (!outsideChangeDue_)
        return;
    // The stage holds another file since (an Open, a Save As), or read its
    // own again: the question was about a file it no longer holds. A Save
    // over that file still asks first if it is newer than the stage's.
    if (CurrentPath() != outsideChangePath_ || stage_->Run() != outsideChangeRun_) {
        outsideChangeDue_ = false;
        return;
    }
    // Not while another program has the keyboard, nor over a dialog or a
    // drag in progress: the question waits for the editor (or its palette
    // or stage list) to be active, and for the buttons to be let go.
    if (!QApplication::activeWindow() || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
        return;
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        QTimer::singleShot(StageFileWatch::QuietDelay, this, &Dovrane::AskAboutOutsideChange);
        return;
    }
    outsideChangeDue_ = false;
    // Undone back to what the file held before: nothing is lost by reading it.
    if (!stage_->IsModified()) {
        ReadFileAgain();
        return;
    }
    const std::unique_ptr<QMessageBox> question =
        MakeMessage(this, QMessageBox::Question,
                    tr("「%1」は他のプログラムで変更されました。読み込み直しますか？")
                        .arg(Shown(CurrentPath())));
    QPushButton* reread = question->addButton(tr("読み込み直す(&R)"), QMessageBox::AcceptRole);
    QPushButton* keep = question->addButton(tr("そのまま(&K)"), QMessageBox::RejectRole);
    question->setDefaultButton(keep);
    question->setEscapeButton(keep);
    question->exec();
    // Kept, the edits stay, and the next Save over the newer file asks first.
    if (question->clickedButton() == reread)
        ReadFileAgain();
}

void Dovrane::ReadFileAgain() {
    const QString path = CurrentPath();
    // Gone meanwhile: the stage stays as it is.
    if (path.isEmpty() || !IdentityOf(NativeName(path)).exists)
        return;
    // The edits, if any, keep their recovery copy; undo brings them back.
    TellOpened(stage_->Open(path, tr("読み込み直し")), path, true);
}

namespace {

// The file that a drop would open: the first of the dragged names, if it
// is a local file (not a folder, not a web address); empty otherwise.
QString DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls(); // a copy: urls() makes a new list each time
    if (urls.isEmpty())
        return {};
    const QUrl& first = urls.constFirst();
    if (!first.isLocalFile() || QFileInfo(first.toLocalFile()).isDir())
        return {};
    return first.toLocalFile();
}

} // namespace

bool Dovrane::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        DragEvent(*static_cast<QDropEvent*>(event));
        return true;
    default:
        return QMainWindow::event(event);
    }
}

void Dovrane::DragEvent(QDropEvent& event) {
    // Refused, the drag shows the "no drop" cursor over the window.
    // Taken as a copy, never as a move, which would tell the program the
    // file came from to delete it.
    const QString file = DroppedFile(event.mimeData());
    if (file.isEmpty() || !(event.possibleActions() & Qt::CopyAction)) {
        event.ignore();
        return;
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
    if (event.type() != QEvent::Drop)
        return;
    // Opened once the drop has finished, so that a message about a file that
    // cannot be read does not hold up the program the file came from.
    QMetaObject::invokeMethod(
        this, [this, file] { OpenStage(file); }, Qt::QueuedConnection);
}

void Dovrane::Superscription_Click() {
    if (CurrentPath().isEmpty()) {
        save_Click();
        return;
    }
    SaveTo(CurrentPath());
}

void Dovrane::save_Click() {
    if (const QString name = AskFileName(FileQuestion::SaveAs); !name.isEmpty())
        SaveTo(name);
}

bool Dovrane::SaveTo(const QString& path) {
    // The stage's own file, whatever name reaches it: the same name, a link
    // to it, a hard link, another letter case on a file system that ignores
    // it. Told by the device and inode of the file there now, or of the one
    // the stage last read or wrote.
    const FileIdentity target = IdentityOf(NativeName(path));
    const bool ownFile = path == CurrentPath() ||
                         SameFile(target, IdentityOf(NativeName(CurrentPath()))) ||
                         SameFile(target, stage_->Identity());
    // Asks before a Save over the stage's own file loses something: the
    // answer 名前を付けて保存 saves elsewhere instead.
    const auto ask = [this](const QString& text) {
        switch (AskOverwrite(this, text)) {
        case OverwriteAnswer::Overwrite:
            return true;
        case OverwriteAnswer::SaveAs:
            save_Click();
            return false;
        case OverwriteAnswer::Cancel:
            return false;
        }
        return false;
    };
    // A restored stage's file may have been saved again after the copy was
    // made: the first Save over it asks.
    const bool newerThanCopy =
        ownFile && stage_->FromCopy() && target.exists && target != stage_->Identity();
    if (newerThanCopy && !ask(tr("「%1」は復元したコピーより新しくなっています。"
                                 "上書きすると、その変更は失われます。")
                                  .arg(Shown(path))))
        return false;
    // Another program wrote the file after the stage read or wrote it (a git
    // pull, a text editor), and the person kept the stage's edits: a Save
    // over it asks first. After either question, what the stage's read left
    // out of the old file is asked about no more: that file is gone already.
    const bool newer = ownFile && !stage_->FromCopy() && stage_->Identity().exists &&
                       target.exists && target != stage_->Identity();
    if (newer &&
        !ask(tr("「%1」は他のプログラムで変更されています。上書きすると、その変更は失われます。")
                 .arg(Shown(path))))
        return false;
    // A file that did not read whole loses what the read left out when it
    // is replaced: the first Save to it asks first.
    if (ownFile && !newer && !newerThanCopy && stage_->LostLine() != 0 &&
        !ask(tr("「%1」を上書きすると、読めなかった部分は失われます。").arg(Shown(path))))
        return false;
    QString reason;
    if (!stage_->SaveAs(path, &reason)) {
        ReportFileError(tr("ファイル「%1」を保存できませんでした。"), path, reason);
        return false;
    }
    RecentStages::Add(QFileInfo(path).absoluteFilePath());
    FillRecentMenu();
    const BackupResult& backup = stage_->BackupToTell();
    if (backup.status == BackupResult::Status::Failed)
        ShowMessage(this, QMessageBox::Warning,
                    tr("「%1」は保存しましたが、置き換える前の版を"
                       "バックアップできませんでした（%2）。")
                        .arg(Shown(path), backup.reason));
    else if (backup.status == BackupResult::Status::TooLarge)
        ShowMessage(this, QMessageBox::Warning,
                    tr("「%1」は保存しましたが、置き換える前の版は %2 MB を"
                       "超えるため、バックアップしていません。")
                        .arg(Shown(path))
                        .arg(MaxBackupSize / (1024 * 1024)));
    return true;
}

bool Dovrane::OfferCopyOf(const QString& path) {
    const std::vector<RecoveredStage> copies = recovery_->CopiesOf(path);
    if (copies.empty())
        return false;
    // The newest copy; the others stay for the next start.
    const RecoveredStage& stage = copies.front();
    const std::unique_ptr<QMessageBox> question =
        MakeMessage(this, QMessageBox::Question,
                    Offer(tr("「%1」には保存されていない変更があります（%2 の時点）。")
                              .arg(Shown(path), When(stage.savedAt)),
                          stage));
    QPushButton* restore = question->addButton(tr("復元(&R)"), QMessageBox::AcceptRole);
    question->addButton(tr("ファイルを開く(&O)"), QMessageBox::RejectRole);
    question->setDefaultButton(restore);
    question->exec();
    const bool restored = question->clickedButton() == restore;
    if (restored) {
        stage_->Restore(stage.table, stage.path, stage.lostLine, stage.file);
        recovery_->Adopt(stage);
    }
    recovery_->LetGoOfOthers();
    return restored;
}

bool Dovrane::MayClose() {
    // A copy of the edits, if one could be written, keeps them for the next
    // start; only without one is there something to ask.
    if (!stage_->IsModified() || recovery_->Flush())
        return true;
    const QString name = CurrentPath().isEmpty() ? tr("無題") : Shown(CurrentPath());
    const std::unique_ptr<QMessageBox> question =
        MakeMessage(this, QMessageBox::Warning,
                    tr("「%1」の変更は保存されておらず、復元用のコピーもありません。"
                       "保存しますか？")
                        .arg(name));
    QPushButton* save = question->addButton(tr("保存(&S)"), QMessageBox::AcceptRole);
    QPushButton* discard =
        question->addButton(tr("保存しないで閉じる(&D)"), QMessageBox::DestructiveRole);
    QPushButton* cancel = question->addButton(tr("キャンセル"), QMessageBox::RejectRole);
    question->setDefaultButton(cancel);
    question->setEscapeButton(cancel);
    question->exec();
    if (question->clickedButton() == discard)
        return true;
    if (question->clickedButton() != save)
        return false;
    // A stage without a file asks for a name; cancelling that, or a Save
    // that fails, keeps the editor open.
    Superscription_Click();
    return !stage_->IsModified();
}

namespace {

// "&1 name" to "&9 name", then "1&0 name": the number's last digit is the
// access key, and an & of the name shows as it is.
QString RecentCaption(int number, const QString& path) {
    QString digits = QString::number(number);
    digits.insert(digits.size() - 1, QLatin1Char('&'));
    QString name = QFileInfo(path).fileName();
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return digits + QLatin1Char(' ') + name;
}

} // namespace

void Dovrane::FillRecentMenu() {
    // The old items go once the event that may have come from one of them
    // is over.
    for (QAction* action : recentMenu_->actions()) {
        recentMenu_->removeAction(action);
        action->deleteLater();
    }
    const QStringList files = RecentStages::Files();
    int number = 0;
    for (const QString& path : files) {
        QAction* item = recentMenu_->addAction(RecentCaption(++number, path));
        item->setObjectName(QStringLiteral("recent%1").arg(number));
        item->setToolTip(Shown(QFileInfo(path).absolutePath()));
        connect(item, &QAction::triggered, this, [this, path] { OpenRecent(path); });
    }
    recentMenu_->addSeparator();
    QAction* clear = recentMenu_->addAction(tr("履歴を消去(&C)"));
    clear->setObjectName(QStringLiteral("clearRecent"));
    connect(clear, &QAction::triggered, this, &Dovrane::clearRecent_Click);
    recentMenu_->menuAction()->setEnabled(!files.isEmpty());
}

void Dovrane::OpenRecent(const QString& path) {
    if (!QFileInfo::exists(path)) {
        RecentStages::Remove(path);
        FillRecentMenu();
        ShowMessage(this, QMessageBox::Warning,
                    tr("「%1」が見つからないため、一覧から外しました。").arg(Shown(path)));
        return;
    }
    OpenStage(path);
}

void Dovrane::clearRecent_Click() {
    RecentStages::Clear();
    FillRecentMenu();
}

bool Dovrane::OfferRecovery() {
    bool restored = false;
    for (const RecoveredStage& stage : recovery_->Orphans()) {
        const QString name = stage.path.isEmpty() ? tr("無題") : QFileInfo(stage.path).fileName();
        const std::unique_ptr<QMessageBox> question =
            MakeMessage(this, QMessageBox::Question,
                        Offer(tr("前回保存されなかった変更があります（%1、%2 の時点）。")
                                  .arg(name, When(stage.savedAt)),
                              stage));
        QPushButton* restore = question->addButton(tr("復元(&R)"), QMessageBox::AcceptRole);
        QPushButton* discard = question->addButton(tr("破棄(&D)"), QMessageBox::DestructiveRole);
        question->setDefaultButton(restore);
        question->exec();
        if (question->clickedButton() == discard) {
            recovery_->Discard(stage);
        } else if (question->clickedButton() == restore && !restored) {
            stage_->Restore(stage.table, stage.path, stage.lostLine, stage.file);
            recovery_->Adopt(stage);
            restored = true;
        }
        // Closed without an answer, or a second one restored: offered again
        // at the next start.
    }
    recovery_->LetGoOfOthers();
    return restored;
}

void Dovrane::ReportFileError(const QString& message, const QString& path, const QString& reason) {
    ShowMessage(this, QMessageBox::Critical,
                message.arg(Shown(path)) + QStringLiteral("\n\n") + reason);
}

} // namespace dovrane
