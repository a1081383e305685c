/*
 * Builds the palette window at fixed pixel positions and turns its clicks into the shared brush.
 * Swatch clicks, hardness choices and a confirmed colour dialog all go through the private
 * SetBrush, which raises settingBrush_ around Module1::SetBrush so that this window's own Changed
 * handler skips the echo. A brush set elsewhere comes in through the same Changed signal and
 * reaches ShowBrush. The constructor leaves the hardness list empty, so Form_Load must run after
 * it; OpenPaletteWindow does both.
 */
#include "OptionDialog1.h"

#include "Fonts.h"
#include "FormControls.h"
#include "Module1.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QScopedValueRollback>

#include <algorithm>

namespace dovrane {

namespace {

// A fixed swatch: its colour as 0x00BBGGRR and the top-left pixel of its box.
struct Swatch {
    std::int32_t color;
    int left, top;
};

// Six columns 24 px apart (neighbours share their touching border pixel),
// four rows 32 px apart; the custom colour stands under the preview box.
constexpr std::array<Swatch, OptionDialog1::SwatchCount - 1> FixedSwatches{{
    {0x00FFFFFF, 8, 0},    {0x00E0E0E0, 32, 0},   {0x00808080, 56, 0},   {0x00C0C0FF, 8, 32},
    {0x008080FF, 32, 32},  {0x000000FF, 56, 32},  {0x00C0FFFF, 8, 64},   {0x0080FFFF, 32, 64},
    {0x0000FFFF, 56, 64},  {0x00FFC0FF, 80, 32},  {0x00FF80FF, 104, 32}, {0x00FF00FF, 128, 32},
    {0x00FFC0C0, 80, 96},  {0x00FF8080, 104, 96}, {0x00FF0000, 128, 96}, {0x00C0FFC0, 80, 64},
    {0x0000FF00, 104, 64}, {0x0000C000, 128, 64}, {0x00FFFFC0, 8, 96},   {0x00FFFF80, 32, 96},
    {0x00FFFF00, 56, 96},  {0x00F1CDB1, 80, 0},   {0x00004080, 104, 0},  {0x00800000, 128, 0},
}};

// Makes one framed label that takes no focus and is filled with color; the window, as its Qt
// parent, deletes it.
FormLabel* MakeSwatch(QWidget* parent, std::int32_t color, const QRect& geometry) {
    auto* swatch = new FormLabel(parent);
    swatch->setFrameStyle(QFrame::Box | QFrame::Plain);
    swatch->setLineWidth(1);
    swatch->setGeometry(geometry);
    swatch->setFocusPolicy(Qt::NoFocus);
    swatch->SetBackColor(color);
    return swatch;
}

} // namespace

OptionDialog1::OptionDialog1(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("OptionDialog1"));
    setWindowTitle(QStringLiteral("OptionDialog"));
    // Qt deletes the window once it closes, so each opening makes a new instance.
    setAttribute(Qt::WA_DeleteOnClose);
    setGeometry(ClientLeft, ClientTop, ClientWidth, ClientHeight);

    // Indices 0 to 23 take FixedSwatches in order; index 24, the custom swatch, is wider and sits
    // under the preview.
    for (int i = 0; i < CustomSwatch; ++i) {
        const Swatch& s = FixedSwatches[static_cast<std::size_t>(i)];
        Label2[static_cast<std::size_t>(i)] =
            MakeSwatch(this, s.color, QRect(s.left, s.top, 25, 25));
    }
    Label2[CustomSwatch] = MakeSwatch(this, CustomColor, QRect(168, 64, 41, 17));
    // Each lambda captures its index, so Label2_Click learns which of the 25 swatches was clicked.
    for (int i = 0; i < SwatchCount; ++i)
        connect(Label2[static_cast<std::size_t>(i)], &FormLabel::Click, this,
                [this, i] { Label2_Click(i); });

    Picture1 = new FormLabel(this);
    Picture1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Picture1->setLineWidth(2);
    Picture1->setGeometry(168, 8, 41, 41);
    Picture1->setFocusPolicy(Qt::StrongFocus);
    Picture1->SetBackColor(0x00FFFFFF);

    Command1_2 = new QPushButton(this);
    Command1_2->setGeometry(160, 88, 57, 25);
    Command1_2->setFont(MakeFont(SansSerif, 8.25, false, true));
    connect(Command1_2, &QPushButton::clicked, this, [this] { Command1_Click(2); });

    Command1_0 = new QPushButton(this);
    Command1_0->setGeometry(160, 152, 49, 33);
    Command1_0->setFont(MakeFont(FixedGothic, 8.25, true, true));
    connect(Command1_0, &QPushButton::clicked, this, [this] { Command1_Click(0); });

    Frame1 = new QGroupBox(this);
    Frame1->setGeometry(24, 128, 113, 65);
    Frame1->setFocusPolicy(Qt::NoFocus);

    Hardness = new DropDownList(Frame1);
    Hardness->setGeometry(16, 16, 81, 21);
    connect(Hardness, &DropDownList::Click, this, &OptionDialog1::Hardness_Click);

    Label1 = new FormLabel(Frame1);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->SetForeColor(0x00404040);
    Label1->setFont(MakeFont(ProportionalGothic, 9, false, true));
    Label1->setGeometry(16, 40, 81, 17);
    Label1->setFocusPolicy(Qt::NoFocus);

    setTabOrder(Command1_2, Command1_0);
    setTabOrder(Command1_0, Picture1);
    setTabOrder(Picture1, Hardness);
    Command1_2->setFocus();

    // Runs only once every captioned control exists, because it sets their texts.
    Retranslate();

    CommonDialog1 = CommonDialog::Create(this);
    // With this as context, the connection ends when the window is destroyed; a hidden window is
    // not updated.
    connect(&Module1::BrushChanges(), &BrushSignals::Changed, this, [this](const Brush& brush) {
        if (!settingBrush_ && isVisible())
            ShowBrush(brush);
    });
}

OptionDialog1::~OptionDialog1() = default;

void OptionDialog1::Retranslate() {
    Command1_2->setText(tr("色の追加"));
    Command1_0->setText(tr("close"));
    Label1->setText(tr("ブロックの硬さ"));
}

void OptionDialog1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QWidget::changeEvent(event);
}

void OptionDialog1::Form_Load() {
    Module1::PaletteOpen = -1;
    // Entry i holds hardness i + 1, so a list position and its hardness differ by one.
    for (int n = 1; n <= MaxHardness; ++n) {
        Hardness->AddItem(QString::number(n));
        Hardness->SetItemData(Hardness->NewIndex(), n);
    }
    // Position 1 is the entry for hardness 2.
    Hardness->SetListIndex(1);
}

void OptionDialog1::Hardness_Click() {
    // Position 0 gives hardness 1 and position 29 gives hardness 30; the colour stays as it is.
    const auto position = static_cast<std::uint8_t>(Hardness->ListIndex());
    SetBrush({Module1::CurrentColor, static_cast<std::uint8_t>(position + 1)});
}

void OptionDialog1::Label2_Click(int Index) {
    // The colour is read from the swatch's background, so the custom swatch gives whatever colour
    // was last put there.
    const std::int32_t color = Label2[static_cast<std::size_t>(Index)]->BackColor();
    Picture1->SetBackColor(color);
    SetBrush({color, Module1::CurrentHardness});
}

void OptionDialog1::SetBrush(const Brush& brush) {
    // The rollback puts back the earlier flag value when the call returns, so the Changed handler
    // sees the flag raised only during this window's own setting.
    const QScopedValueRollback<bool> setting(settingBrush_, true);
    Module1::SetBrush(brush);
}

void OptionDialog1::ShowBrush(const Brush& brush) {
    // The clamp keeps a hardness outside the list on the nearest entry: 0 goes to position 0, and
    // 31 with 30 entries goes to position 29.
    Picture1->SetBackColor(brush.Color);
    // Sets CurrentHardness as a choice does; the list offers 1 to 30.
    Hardness->SetListIndex(std::clamp(brush.Hardness - 1, 0, Hardness->count() - 1));
}

void OptionDialog1::Command1_Click(int Index) {
    // Index 0 is the close button; close() then also deletes the window.
    if (Index == 0) {
        Module1::PaletteOpen = 0;
        close();
        return;
    }
    if (Index != 2)
        return;
    CommonDialog& dialog = *CommonDialog1;
    // The dialog opens on the current colour; any result but Confirmed leaves both the brush and
    // the custom swatch unchanged.
    dialog.CancelError = true;
    dialog.DialogTitle = tr("描画色を選択");
    dialog.Color = Module1::CurrentColor;
    if (dialog.ShowColor() != CommonDialog::Result::Confirmed)
        return;
    SetBrush({dialog.Color, Module1::CurrentHardness});
    // The custom swatch keeps the chosen colour, so a later click on it picks that colour again.
    Label2[CustomSwatch]->SetBackColor(dialog.Color);
}

void OptionDialog1::closeEvent(QCloseEvent* event) {
    // Covers a close from the title bar as well as from the button.
    Module1::PaletteOpen = 0;
    event->accept();
}

OptionDialog1* OpenPaletteWindow(QWidget* owner) {
    auto* window = new OptionDialog1(owner);
    window->Form_Load();
    window->show();
    return window;
}

} // namespace dovrane
