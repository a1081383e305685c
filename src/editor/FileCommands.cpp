// The File menu: Open, Save and Save As through the editor's file dialog.
#include "Dovrane.h"

#include "StageFile.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>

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
    const QString path = dialog.FileName;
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
        return;
    }
    // A name without a file starts a new, empty stage under that name.
    Stage->Open(table, path);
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
