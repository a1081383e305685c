// A menu command whose check mark belongs to the program: choosing the item
// only raises Click, and the handler alone decides whether the mark shows.
#pragma once

#include <QAction>
#include <QObject>

#include <cstdint>

namespace dovrane {

class MenuItem : public QObject {
    Q_OBJECT
  public:
    MenuItem(const QString& caption, const QKeySequence& shortcut, QObject* parent);
    // The first shortcut is the one the menu shows; the others work as well.
    MenuItem(const QString& caption, const QList<QKeySequence>& shortcuts, QObject* parent);

    QAction* Action() const { return action_; }

    // -1 while the check mark shows, 0 otherwise.
    std::int16_t Checked() const { return checked_ ? -1 : 0; }
    void SetChecked(std::int16_t value);

  signals:
    void Click();

  private:
    void ShowMark();

    QAction* action_;
    bool checked_ = false;
};

} // namespace dovrane
