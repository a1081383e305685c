// The editor's message boxes. Their texts are shown as written, never as
// rich text: a file named "<b>x</b>.DAT" shows its name, not a bold x.
#pragma once

#include <QMessageBox>
#include <QString>

#include <memory>

namespace dovrane {

// A box titled "Dovrane" with the text and no buttons yet, for a question.
std::unique_ptr<QMessageBox> MakeMessage(QWidget* parent, QMessageBox::Icon icon,
                                         const QString& text);

// Shows the text with an OK button and returns once it is closed.
void ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text);

// Shows the text with an OK button over the parent window and returns at
// once; the box goes when it is closed. For what the editor learns in the
// middle of something else (a copy that could not be written).
void ShowMessageLater(QWidget* parent, QMessageBox::Icon icon, const QString& text);

// The two questions before a Save over a file: 上書き保存, 名前を付けて
// 保存 or キャンセル (the default, and Esc).
enum class OverwriteAnswer { Overwrite, SaveAs, Cancel };
OverwriteAnswer AskOverwrite(QWidget* parent, const QString& text);

} // namespace dovrane
