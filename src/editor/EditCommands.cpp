// The Tool menu and the selection's commands of the Edit menu: which tool
// the mouse uses, mirror painting, cut, copy, paste, delete and the flips,
// and the clipboard.
#include "Dovrane.h"

#include "Canvas.h"
#include "CellClip.h"
#include "ClipboardReader.h"
#include "EditingController.h"
#include "MenuItem.h"
#include "Messages.h"
#include "SelectionTool.h"
#include "StageDocument.h"
#include "Workspace.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>

#include <string_view>

namespace dovrane {

namespace {

// The cells, relative to the selection, in the clipboard's own form; the
// plain text beside it holds stage records.
const QString CellsMimeType = QStringLiteral("application/x-dovrane-cells");

// A whole stage in either form is some tens of kilobytes: a paste of more
// is not read, let alone converted.
constexpr qsizetype MaxPasteSize = 1024 * 1024;

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The bricks on the clipboard: in our own form if it holds it, else from
// the stage records in its text.
bool ClipboardBricks(const ClipboardData& data, CellClip& clip) {
    if (!data.cells.isEmpty() && ParseClip(View(data.cells), clip))
        return !clip.cells.empty();
    const QByteArray text = data.text.toUtf8();
    return !text.isEmpty() && text.size() <= MaxPasteSize && ClipFromRecords(View(text), clip);
}

// The Tool menu's items stand in the order of the tools.
static_assert(Dovrane::ToolCount == ToolKindCount);
static_assert(Dovrane::PenIndex == int(ToolKind::Pen) &&
              Dovrane::LineIndex == int(ToolKind::Line) &&
              Dovrane::RectangleIndex == int(ToolKind::Rectangle) &&
              Dovrane::FrameIndex == int(ToolKind::Border) &&
              Dovrane::FillIndex == int(ToolKind::Fill) &&
              Dovrane::SelectIndex == int(ToolKind::Select) &&
              Dovrane::EyedropperIndex == int(ToolKind::Eyedropper));

} // namespace

void Dovrane::Tool_Click(int Index) {
    if (Index < 0 || Index >= ToolCount)
        return;
    for (int i = 0; i < ToolCount; ++i)
        toolItems_[static_cast<std::size_t>(i)]->SetChecked(i == Index ? -1 : 0);
    // Choosing the tool in use again keeps it, and its selection.
    const auto kind = static_cast<ToolKind>(Index);
    if (kind != workspace_->ActiveTool())
        workspace_->SetTool(kind);
}

void Dovrane::mirror_Click() {
    mirror->SetChecked(mirror->Checked() == 0 ? -1 : 0);
    workspace_->SetMirror(mirror->Checked() != 0);
}

bool Dovrane::HasSelection() const {
    const SelectionTool* selection = workspace_->Selection();
    return selection && selection->HasSelection();
}

void Dovrane::SelectionChanged() {
    const bool selected = HasSelection();
    for (MenuItem* item : {cut, copy, erase})
        item->Action()->setEnabled(selected);
}

bool Dovrane::CopySelection() {
    if (!HasSelection())
        return false;
    const CellClip clip = workspace_->Selection()->Copy(stage_->Table());
    auto* cells = new QMimeData;
    cells->setData(CellsMimeType, QByteArray::fromStdString(FormatClip(clip)));
    cells->setText(QString::fromStdString(ClipRecords(clip)));
    QGuiApplication::clipboard()->setMimeData(cells);
    return true;
}

void Dovrane::copy_Click() {
    CopySelection();
}

void Dovrane::cut_Click() {
    if (CopySelection())
        DeleteSelection(tr("切り取り"));
}

void Dovrane::erase_Click() {
    DeleteSelection(tr("削除"));
}

void Dovrane::DeleteSelection(const QString& step) {
    if (!HasSelection())
        return;
    SelectionTool* selection = workspace_->Selection();
    workspace_->Editing().Edit(step, [selection](ToolHost& host) { selection->Delete(host); });
}

void Dovrane::paste_Click() {
    // Read off the window's thread when another program holds the
    // clipboard; the paste floats once it is here.
    if (!clipboard_)
        clipboard_ = new ClipboardReader(CellsMimeType, MaxPasteSize, this);
    clipboard_->Read([this](const ClipboardData& held) { Paste(held); });
}

void Dovrane::Paste(const ClipboardData& held) {
    CellClip clip;
    if (held.status == ClipboardData::Status::TooLarge) {
        ShowMessage(this, QMessageBox::Warning, tr("貼り付けるデータが大きすぎます。"));
        return;
    }
    if (!ClipboardBricks(held, clip)) {
        ShowMessage(this, QMessageBox::Warning, tr("貼り付けられるブロックがありません。"));
        return;
    }
    // The paste floats at the pointer if it is over the stage, else where
    // it was copied from, until a click or Enter places it.
    int column = clip.originColumn, row = clip.originRow;
    EditingController& editing = workspace_->Editing();
    if (const int k = editing.PointerCell(); k >= 0) {
        column = ColumnOf(k);
        row = RowOf(k);
    }
    Tool_Click(SelectIndex);
    SelectionTool* selection = workspace_->Selection();
    editing.Edit(tr("貼り付け"),
                 [&](ToolHost& host) { selection->Float(host, clip, column, row); });
    Picture1->setFocus(); // for the Enter that places it
}

void Dovrane::Flip(FlipAxis axis, const QString& step) {
    SelectionTool* selection = workspace_->Selection();
    workspace_->Editing().Edit(step, [selection, axis](ToolHost& host) {
        if (selection && selection->Flip(host, axis))
            return;
        std::vector<CellChange> changes;
        FlipCells(host.Table(), WholeGrid, axis, changes);
        for (const CellChange& c : changes)
            host.Put(c.slot, c.brick);
    });
}

void Dovrane::flipHorizontal_Click() {
    Flip(FlipAxis::LeftRight, tr("左右反転"));
}

void Dovrane::flipVertical_Click() {
    Flip(FlipAxis::TopBottom, tr("上下反転"));
}

bool Dovrane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_) {
        if (event->type() == QEvent::Resize && zoom_ > 1)
            LayOutClient();
    } else if (watched == colorDialog->Action() && event->type() == QEvent::Shortcut &&
               HasSelection()) {
        copy_Click();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace dovrane
