// The File menu: Open, Save and Save As through the editor's file dialog.
#include "Dovrane.h"

#include "Recovery.h"
#include "StageDocument.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

namespace dovrane {

namespace {
const QString StageFilter = QStringLiteral("データファイル(*.DAT)|*.DAT");
} // namespace

QString Dovrane::DataFolder() {
    // Appended directly: a current directory of "/" gives "//data/".
    return QDir::currentPath() + QStringLiteral("/data/");
}

QString Dovrane::AskFileName(FileQuestion question) {
    CommonDialog& dialog = *CommonDialog1;
    dialog.CancelError = true;
    dialog.DialogTitle = question == FileQuestion::Open ? QStringLiteral("ファイルを開く")
                                                        : QStringLiteral("ファイルを保存");
    dialog.InitDir = DataFolder();
    dialog.Filter = StageFilter;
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
    const StageDocument::OpenResult result = stage_->Open(name);
    const QString absolute = QFileInfo(name).absoluteFilePath(); // as the document keeps it
    switch (result.status) {
    case StageDocument::OpenResult::Status::Unreadable:
        ReportFileError(QStringLiteral("ファイル「%1」を読み込めませんでした。"), absolute,
                        result.reason);
        return false;
    case StageDocument::OpenResult::Status::NotAStage:
        QMessageBox::warning(this, QStringLiteral("Dovrane"),
                             QStringLiteral("「%1」はステージのファイルではありません。")
                                 .arg(QDir::toNativeSeparators(absolute)));
        return false;
    case StageDocument::OpenResult::Status::Opened:
        if (stage_->LostLine() != 0)
            QMessageBox::warning(
                this, QStringLiteral("Dovrane"),
                QStringLiteral("このファイルにはステージとして読めない部分があります（%1 "
                               "行目）。保存すると、その部分は失われます。")
                    .arg(stage_->LostLine()));
        return true;
    case StageDocument::OpenResult::Status::New:
        return true;
    }
    return true;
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
    // A file that did not read whole loses what the read left out when it
    // is replaced: the first Save to it asks first.
    if (stage_->LostLine() != 0 && path == CurrentPath()) {
        QMessageBox question(QMessageBox::Warning, QStringLiteral("Dovrane"),
                             QStringLiteral("「%1」を上書きすると、読めなかった部分は失われます。")
                                 .arg(QDir::toNativeSeparators(path)),
                             QMessageBox::NoButton, this);
        QPushButton* overwrite =
            question.addButton(QStringLiteral("上書き保存(&S)"), QMessageBox::AcceptRole);
        QPushButton* saveAs =
            question.addButton(QStringLiteral("名前を付けて保存(&A)..."), QMessageBox::ActionRole);
        QPushButton* cancel =
            question.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
        question.setDefaultButton(cancel);
        question.setEscapeButton(cancel);
        question.exec();
        if (question.clickedButton() == saveAs) {
            save_Click();
            return false;
        }
        if (question.clickedButton() != overwrite)
            return false;
    }
    QString reason;
    if (stage_->SaveAs(path, &reason))
        return true;
    ReportFileError(QStringLiteral("ファイル「%1」を保存できませんでした。"), path, reason);
    return false;
}

bool Dovrane::OfferRecovery() {
    bool restored = false;
    for (const RecoveredStage& stage : recovery_->Orphans()) {
        const QString name =
            stage.path.isEmpty() ? QStringLiteral("無題") : QFileInfo(stage.path).fileName();
        const QString when = QLocale(QLocale::Japanese, QLocale::Japan)
                                 .toString(stage.savedAt, QLocale::ShortFormat);
        QMessageBox question(
            QMessageBox::Question, QStringLiteral("Dovrane"),
            QStringLiteral("前回保存されなかった変更があります（%1、%2 の時点）。復元しますか？")
                .arg(name, when),
            QMessageBox::NoButton, this);
        QPushButton* restore =
            question.addButton(QStringLiteral("復元(&R)"), QMessageBox::AcceptRole);
        QPushButton* discard =
            question.addButton(QStringLiteral("破棄(&D)"), QMessageBox::DestructiveRole);
        question.setDefaultButton(restore);
        question.exec();
        if (question.clickedButton() == discard) {
            recovery_->Discard(stage);
        } else if (question.clickedButton() == restore && !restored) {
            stage_->Restore(stage.table, stage.path, stage.lostLine);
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
    QMessageBox::critical(this, QStringLiteral("Dovrane"),
                          message.arg(QDir::toNativeSeparators(path)) + QStringLiteral("\n\n") +
                              reason);
}

} // namespace dovrane
