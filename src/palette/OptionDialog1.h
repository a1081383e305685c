// The palette window: 24 colour swatches, a custom colour, a preview box and
// the hardness list. It sets the brush (Module1.h), and shows a brush that
// another sets (a brick's, taken with the eyedropper) as a click on a swatch
// and a choice in the hardness list would. At most one is open.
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

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // The captions in the interface's language; at start and on LanguageChange.
    void Retranslate();
    // Sets the brush as this window's own controls do.
    void SetBrush(const Brush& brush);
    // Shows a brush that another set: the preview takes its colour and the
    // list its hardness.
    void ShowBrush(const Brush& brush);

    bool settingBrush_ = false; // while this window sets the brush
};

// Creates a palette window owned by owner, runs its Form_Load and shows it.
OptionDialog1* OpenPaletteWindow(QWidget* owner);

} // namespace dovrane
