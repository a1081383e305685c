#include "FormControls.h"

#include "Colors.h"

#include <QMouseEvent>

namespace dovrane {

FormLabel::FormLabel(QWidget* parent) : QLabel(parent) {
    setAutoFillBackground(false);
}

void FormLabel::SetBackColor(std::int32_t color) {
    backColor_ = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(color));
    setPalette(p);
    setAutoFillBackground(true);
}

void FormLabel::SetForeColor(std::int32_t color) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, ToQColor(color));
    setPalette(p);
}

void FormLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void FormLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        emit Click();
}

DropDownList::DropDownList(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this] { emit Click(); });
}

void DropDownList::AddItem(const QString& text) {
    addItem(text);
}

std::int32_t DropDownList::ItemData(int index) const {
    return static_cast<std::int32_t>(itemData(index).toInt());
}

void DropDownList::SetItemData(int index, std::int32_t value) {
    setItemData(index, value);
}

void DropDownList::SetListIndex(int index) {
    setCurrentIndex(index);
    emit Click();
}

} // namespace dovrane
