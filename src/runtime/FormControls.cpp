/*
 * Implements a label whose back colour is a stored property and that raises Click on a left-button
 * press and release inside it. Also implements a non-editable combo box that raises Click both
 * when the user activates an entry and when code sets the index. The combo box gets its own proxy
 * style around a new instance of the application's style, so the popup change applies to it alone.
 */
#include "FormControls.h"

#include "Colors.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QStyleFactory>

namespace dovrane {

FormLabel::FormLabel(QWidget* parent) : QLabel(parent) {
    // The label stays transparent until SetBackColor turns filling on.
    setAutoFillBackground(false);
}

void FormLabel::SetBackColor(std::int32_t color) {
    backColor_ = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(color));
    setPalette(p);
    // Without auto-fill, the Window colour set in the palette is never painted.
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
    // A click needs a left press and a left release, with the release inside the label; dragging
    // off before letting go gives none.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    // Click is emitted last, after pressed_ is cleared and the base handler has run.
    if (click)
        emit Click();
}

namespace {

// Styles that show a pick-only list as a menu of all its entries (Fusion
// does: thirty hardness values made a column 662 pixels high) are asked to
// show a scrolling list of maxVisibleItems entries instead, as desktop drop-
// downs do.
class ScrollingListStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Returning 0 asks for the plain list popup, which honours maxVisibleItems.
        if (hint == QStyle::SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

DropDownList::DropDownList(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    // QProxyStyle owns its base style, so a fresh instance made from the current style's name is
    // wrapped rather than the shared application style; parenting the proxy to the list deletes it
    // with the list.
    auto* style = new ScrollingListStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(this);
    setStyle(style);
    setMaxVisibleItems(VisibleEntries);
    // activated comes only from the user's choice, not from setCurrentIndex, which is why
    // SetListIndex emits Click itself.
    connect(this, &QComboBox::activated, this, [this] { emit Click(); });
}

void DropDownList::AddItem(const QString& text) {
    addItem(text);
}

std::int32_t DropDownList::ItemData(int index) const {
    // toInt gives 0 for an entry that has no data.
    return static_cast<std::int32_t>(itemData(index).toInt());
}

void DropDownList::SetItemData(int index, std::int32_t value) {
    setItemData(index, value);
}

void DropDownList::SetListIndex(int index) {
    setCurrentIndex(index);
    // Click is emitted even when index is already the current one.
    emit Click();
}

} // namespace dovrane
