// The File menu: Open, Save and Save As through the editor's file dialog.
#include "Dovrane.h"

#include "StageFile.h"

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

std::string NativeName(const QString& path) {
    return QFile::encodeName(path).toStdString();
}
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
    // A name relative to the current directory stays the same file when the
    // current directory changes later.
    const QString path = QFileInfo(name).absoluteFilePath();
    // The file is read into a copy of the stage as Clear All leaves it, so
    // that a file that cannot be read to its end changes nothing: not the
    // bricks, not the canvas, not CurrentPath, which a later Save would
    // otherwise write an empty stage to.
    BrickTable table = Stage->Table();
    ClearAllBricks(table);
    const StageReadResult result = ReadStageFile(NativeName(path), table);
    if (result.status == StageReadResult::Status::Unreadable) {
        ReportFileError(QStringLiteral("ファイル「%1」を読み込めませんでした。"), path,
                        QString::fromStdString(result.reason));
        return false;
    }
    // A name without a file starts a new, empty stage under that name.
    Stage->Open(table, path);
    return true;
}

namespace {

// The file that a drop would open: the first of the dragged names, if it
// is a local file (not a folder, not a web address); empty otherwise.
QString DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return {};
    const QUrl& first = data->urls().constFirst();
    if (!first.isLocalFile() || QFileInfo(first.toLocalFile()).isDir())
        return {};
    return first.toLocalFile();
}

} // namespace

void Dovrane::dragEnterEvent(QDragEnterEvent* event) {
    // Refused, the drag shows the "no drop" cursor over the window.
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Dovrane::dragMoveEvent(QDragMoveEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Dovrane::dropEvent(QDropEvent* event) {
    const QString file = DroppedFile(event->mimeData());
    if (file.isEmpty())
        return;
    event->acceptProposedAction();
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
    WriteCurrentPath();
}

void Dovrane::save_Click() {
    CommonDialog& dialog = PrepareFileDialog(QStringLiteral("ファイルを保存"));
    dialog.FileName.clear();
    if (dialog.ShowSave() == CommonDialog::Result::Cancelled)
        return;
    if (dialog.FileName.isEmpty())
        return;
    Stage->SetCurrentPath(dialog.FileName);
    WriteCurrentPath();
}

bool Dovrane::WriteCurrentPath() {
    std::string reason;
    if (WriteStageFile(NativeName(CurrentPath()), Stage->Table(), &reason))
        return true;
    ReportFileError(QStringLiteral("ファイル「%1」を保存できませんでした。"), CurrentPath(),
                    QString::fromStdString(reason));
    return false;
}

void Dovrane::ReportFileError(const QString& message, const QString& path, const QString& reason) {
    QMessageBox::critical(this, QStringLiteral("Dovrane"),
                          message.arg(QDir::toNativeSeparators(path)) + QStringLiteral("\n\n") +
                              reason);
}

} // namespace dovrane
