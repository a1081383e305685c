#include "CommonDialog.h"

#include "Colors.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QMessageBox>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>

namespace dovrane {

namespace {
// Makes the panel of places beside the file list wide enough for its labels.
void WidenSidePanel(QFileDialog& dialog) {
    // Qt gives the panel of places a fixed share of the dialog, which cuts
    // Japanese labels ("コンピュータ"); make it as wide as its widest entry
    // and the dialog wider by as much.
    auto* panel = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    if (!panel || !splitter || splitter->count() != 2)
        return;
    const int needed = panel->sizeHintForColumn(0) + 2 * panel->frameWidth() +
                       panel->verticalScrollBar()->sizeHint().width();
    QList<int> sizes = splitter->sizes();
    if (sizes.value(0) >= needed)
        return;
    const int extra = needed - sizes[0];
    sizes[0] = needed;
    splitter->setSizes(sizes);
    dialog.resize(dialog.width() + extra, dialog.height());
}

CommonDialog::Factory& CurrentFactory() {
    static CommonDialog::Factory factory;
    return factory;
}
} // namespace

std::unique_ptr<CommonDialog> CommonDialog::Create(QWidget* owner) {
    if (const auto& factory = CurrentFactory())
        return factory(owner);
    return std::make_unique<QtCommonDialog>(owner);
}

void CommonDialog::SetFactory(Factory factory) {
    CurrentFactory() = std::move(factory);
}

QStringList QtCommonDialog::NameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // A description that already ends in its patterns is shown as it stands.
        const QString& description = parts[i];
        if (description.endsWith(QLatin1Char('(') + patterns + QLatin1Char(')')))
            filters << description;
        else
            filters << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return filters;
}

namespace {

// Qt's own question before a Save As replaces a file shows the file's name
// as rich text when it looks like markup ("<b>x<b>.DAT" in bold); this one
// asks the same, in Qt's own words and translation, as plain text.
class FileDialog : public QFileDialog {
  public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QStringList files = selectedFiles();
        if (acceptMode() == AcceptSave && !files.isEmpty()) {
            const QFileInfo info(files.first());
            if (info.exists() && !info.isDir()) {
                QMessageBox question(QMessageBox::Warning, windowTitle(), QString(),
                                     QMessageBox::Yes | QMessageBox::No, this);
                question.setTextFormat(Qt::PlainText);
                question.setText(QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                                     .arg(info.fileName()));
                question.setDefaultButton(QMessageBox::No);
                if (question.exec() != QMessageBox::Yes)
                    return;
            }
        }
        QFileDialog::accept();
    }
};

} // namespace

CommonDialog::Result QtCommonDialog::ShowOpen() {
    return ShowFile(false);
}
CommonDialog::Result QtCommonDialog::ShowSave() {
    return ShowFile(true);
}

CommonDialog::Result QtCommonDialog::ShowFile(bool save) {
    FileDialog dialog(owner_, DialogTitle);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite); // FileDialog asks
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Patterns match without regard to case, so "*.DAT" offers stage.dat too.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    const QStringList filters = NameFilters(Filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    dialog.setDirectory(InitDir);
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);
    // The splitter knows its sizes only once the dialog is shown.
    QTimer::singleShot(0, &dialog, [&dialog] { WidenSidePanel(dialog); });
    if (dialog.exec() != QDialog::Accepted)
        return Result::Cancelled;
    const QStringList chosen = dialog.selectedFiles();
    FileName = chosen.isEmpty() ? QString() : chosen.first();
    return Result::Confirmed;
}

CommonDialog::Result QtCommonDialog::ShowColor() {
    QColorDialog dialog(ToQColor(Color), owner_);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setWindowTitle(DialogTitle);
    if (dialog.exec() != QDialog::Accepted)
        return Result::Cancelled;
    Color = FromQColor(dialog.selectedColor());
    return Result::Confirmed;
}

} // namespace dovrane
