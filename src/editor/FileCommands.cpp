// The File menu: Open, Save and Save As through the editor's file dialog.
#include "Dovrane.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

namespace dovrane {

namespace {
const QString StageFilter = QStringLiteral("データファイル(*.DAT)|*.DAT");
} // namespace

QString Dovrane::DataFolder() {
    // Appended directly: a current directory of "/" gives "//data/".
    return QDir::currentPath() + QStringLiteral("/data/");
}

CommonDialog& Dovrane::PrepareFileDialog(const QString& title) {
    CommonDialog& dialog = *CommonDialog1;
    dialog.CancelError = true;
    dialog.DialogTitle = title;
    dialog.InitDir = DataFolder();
    dialog.Filter = StageFilter;
    return dialog;
}

void Dovrane::open_Click() {
    // FileName is left alone: the dialog starts with the name chosen last.
    CommonDialog& dialog = PrepareFileDialog(QStringLiteral("ファイルを開く"));
    if (dialog.ShowOpen() == CommonDialog::Result::Cancelled)
        return;
    if (dialog.FileName.isEmpty())
        return;
    OpenStage(dialog.FileName);
}

bool Dovrane::OpenStage(const QString& name) {
    const StageDocument::OpenResult result = stage_->Open(name);
    if (result.status == StageDocument::OpenResult::Status::Unreadable) {
        ReportFileError(QStringLiteral("ファイル「%1」を読み込めませんでした。"),
                        QFileInfo(name).absoluteFilePath(), result.reason);
        return false;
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
    const QString file = DroppedFile(event.mimeData());
    if (file.isEmpty()) {
        event.ignore();
        return;
    }
    event.acceptProposedAction();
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
    CommonDialog& dialog = PrepareFileDialog(QStringLiteral("ファイルを保存"));
    dialog.FileName.clear();
    if (dialog.ShowSave() == CommonDialog::Result::Cancelled)
        return;
    if (dialog.FileName.isEmpty())
        return;
    SaveTo(dialog.FileName);
}

bool Dovrane::SaveTo(const QString& path) {
    QString reason;
    const bool saved = path == CurrentPath() ? stage_->Save(&reason) : stage_->SaveAs(path, &reason);
    if (!saved)
        ReportFileError(QStringLiteral("ファイル「%1」を保存できませんでした。"), path, reason);
    return saved;
}

void Dovrane::ReportFileError(const QString& message, const QString& path, const QString& reason) {
    QMessageBox::critical(this, QStringLiteral("Dovrane"),
                          message.arg(QDir::toNativeSeparators(path)) + QStringLiteral("\n\n") +
                              reason);
}

} // namespace dovrane
