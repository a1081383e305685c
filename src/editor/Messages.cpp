/*
 * Builds every box through MakeMessage, which fixes the title and plain-text format and adds no
 * buttons, so each caller adds its own. ShowMessage and AskOverwrite run the box modally and
 * delete it when they return.
 */
#include "Messages.h"

#include <QCoreApplication>
#include <QPushButton>

namespace dovrane {

std::unique_ptr<QMessageBox> MakeMessage(QWidget* parent, QMessageBox::Icon icon,
                                         const QString& text) {
    auto box = std::make_unique<QMessageBox>(icon, QStringLiteral("Dovrane"), QString(),
                                             QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    return box;
}

void ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    const std::unique_ptr<QMessageBox> box = MakeMessage(parent, icon, text);
    box->setStandardButtons(QMessageBox::Ok);
    box->exec();
}

void ShowMessageLater(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    // Released from the unique_ptr because open() returns at once; the WA_DeleteOnClose attribute
    // then has Qt free the box when it is closed.
    QMessageBox* box = MakeMessage(parent, icon, text).release();
    box->setStandardButtons(QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

OverwriteAnswer AskOverwrite(QWidget* parent, const QString& text) {
    const std::unique_ptr<QMessageBox> question = MakeMessage(parent, QMessageBox::Warning, text);
    QPushButton* overwrite =
        question->addButton(QCoreApplication::translate("dovrane::Messages", "上書き保存(&S)"),
                            QMessageBox::AcceptRole);
    QPushButton* saveAs = question->addButton(
        QCoreApplication::translate("dovrane::Messages", "名前を付けて保存(&A)..."),
        QMessageBox::ActionRole);
    QPushButton* cancel = question->addButton(
        QCoreApplication::translate("dovrane::Messages", "キャンセル"), QMessageBox::RejectRole);
    // Cancel is both the default and the Esc button, so pressing Enter or Esc never overwrites the
    // file.
    question->setDefaultButton(cancel);
    question->setEscapeButton(cancel);
    question->exec();
    if (question->clickedButton() == overwrite)
        return OverwriteAnswer::Overwrite;
    // Any answer but the two save buttons counts as Cancel.
    return question->clickedButton() == saveAs ? OverwriteAnswer::SaveAs : OverwriteAnswer::Cancel;
}

} // namespace dovrane
