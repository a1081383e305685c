// The palette window: 24 colour swatches, a custom colour, a preview box and
// the hardness list. It writes the drawing settings; at most one is open.
#pragma once

#include "Brick.h"
#include "CommonDialog.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class QGroupBox;
class QPushButton;

namespace dovrane {

class DropDownList;
class FormLabel;

class OptionDialog1 : public QWidget {
    Q_OBJECT
  public:
    static constexpr int SwatchCount = 25;
    static constexpr int CustomSwatch = 24;
    static constexpr std::int32_t CustomColor = 0x00C880EA;
    static constexpr int ClientWidth = 218;
    static constexpr int ClientHeight = 194;
    static constexpr int ClientLeft = 590;
    static constexpr int ClientTop = 404;

    // A window in its designed state; OpenPaletteWindow loads and shows it.
    explicit OptionDialog1(QWidget* owner);
    ~OptionDialog1() override;

    std::array<FormLabel*, SwatchCount> Label2{};
    FormLabel* Picture1 = nullptr;     // the preview box
    QPushButton* Command1_0 = nullptr; // "close"
    QPushButton* Command1_2 = nullptr; // "色の追加"
    QGroupBox* Frame1 = nullptr;
    DropDownList* Hardness = nullptr;
    FormLabel* Label1 = nullptr;
    std::unique_ptr<CommonDialog> CommonDialog1;

    void Form_Load();
    void Hardness_Click();
    void Label2_Click(int Index);
    void Command1_Click(int Index);

    // Makes the brush the current colour and hardness and shows them, as a
    // click on a swatch and a choice in the hardness list do.
    void ShowBrush(const Brush& brush);

  protected:
    void closeEvent(QCloseEvent* event) override;
};

// Creates a palette window owned by owner, runs its Form_Load and shows it.
OptionDialog1* OpenPaletteWindow(QWidget* owner);

} // namespace dovrane
