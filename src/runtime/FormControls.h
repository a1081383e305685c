// Small controls with the properties and events the windows use: labels
// whose background colour is a property and that report clicks, and a pick-
// only drop-down list whose selection set from code raises Click too.
#pragma once

#include <QComboBox>
#include <QLabel>

#include <cstdint>

namespace dovrane {

class FormLabel : public QLabel {
    Q_OBJECT
  public:
    explicit FormLabel(QWidget* parent = nullptr);

    std::int32_t BackColor() const { return backColor_; }
    void SetBackColor(std::int32_t color); // 0x00BBGGRR
    void SetForeColor(std::int32_t color);

  signals:
    void Click();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::int32_t backColor_ = 0;
    bool pressed_ = false;
};

class DropDownList : public QComboBox {
    Q_OBJECT
  public:
    // The list opens showing at most this many entries, with a scroll bar.
    static constexpr int VisibleEntries = 10;

    explicit DropDownList(QWidget* parent = nullptr);

    void AddItem(const QString& text);
    int NewIndex() const { return count() - 1; }
    std::int32_t ItemData(int index) const;
    void SetItemData(int index, std::int32_t value);
    int ListIndex() const { return currentIndex(); }
    // Selects the entry and raises Click before it returns, as a user's choice does.
    void SetListIndex(int index);

  signals:
    void Click();
};

} // namespace dovrane
