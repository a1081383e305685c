#include "MenuItem.h"

#include <QSignalBlocker>

namespace dovrane {

MenuItem::MenuItem(const QString& caption, const QKeySequence& shortcut, QObject* parent)
    : MenuItem(caption, QList<QKeySequence>{shortcut}, parent) {}

MenuItem::MenuItem(const QString& caption, const QList<QKeySequence>& shortcuts, QObject* parent)
    : QObject(parent), action_(new QAction(caption, this)) {
    action_->setShortcuts(shortcuts);
    connect(action_, &QAction::triggered, this, [this] {
        // A checkable action flips its own mark before it reports the choice;
        // put back the program's state before the handler looks at it.
        ShowMark();
        emit Click();
    });
}

void MenuItem::SetChecked(std::int16_t value) {
    checked_ = value != 0;
    ShowMark();
}

void MenuItem::ShowMark() {
    const QSignalBlocker blocker(action_);
    // Only a checked item is checkable, so that styles draw no empty box
    // beside the plain commands.
    action_->setCheckable(checked_);
    action_->setChecked(checked_);
}

} // namespace dovrane
