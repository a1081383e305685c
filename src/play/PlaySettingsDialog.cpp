/*
 * Edits the play rules in spin boxes, with a preset list that follows the shown values. It stores
 * the rules, the recording switch and the own-rules choice only on OK. When the stage's set file
 * gives rules and own rules are not chosen, the fields show those rules and are disabled, while
 * the person's own values wait in own_. filling_ keeps the change signals of single fields from
 * resyncing the preset list in the middle of SetSettings.
 */
#include "PlaySettingsDialog.h"

#include "PlayRecordings.h"
#include "SetRulesNote.h"
#include "StageRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace dovrane {

namespace {

// The presets of the list's first entries, in its order.
constexpr GamePreset ListedPresets[] = {GamePreset::Easy, GamePreset::Normal, GamePreset::Hard};

} // namespace

PlaySettingsDialog::PlaySettingsDialog(QWidget* owner, const QString& stagePath)
    : QDialog(owner), stagePath_(stagePath) {
    setObjectName(QStringLiteral("PlaySettingsDialog"));

    preset_ = new QComboBox(this);
    preset_->setObjectName(QStringLiteral("preset"));
    // In the order of Choice.
    preset_->addItems(QStringList(Custom + 1, QString()));

    ballSpeed_ = new QSpinBox(this);
    ballSpeed_->setObjectName(QStringLiteral("ballSpeed"));
    ballSpeed_->setRange(static_cast<int>(MinBallSpeed), static_cast<int>(MaxBallSpeed));
    ballSpeed_->setSingleStep(10);

    speedUp_ = new QDoubleSpinBox(this);
    speedUp_->setObjectName(QStringLiteral("speedUp"));
    speedUp_->setDecimals(1);
    // The speed-up is shown as a percentage of the stored fraction: 0.02 appears as 2.0 %.
    speedUp_->setRange(0, MaxSpeedUp * 100);
    speedUp_->setSingleStep(0.5);
    speedUp_->setSuffix(QStringLiteral(" %"));

    speedCap_ = new QDoubleSpinBox(this);
    speedCap_->setObjectName(QStringLiteral("speedCap"));
    speedCap_->setDecimals(2);
    speedCap_->setRange(MinSpeedCap, MaxSpeedCap);
    speedCap_->setSingleStep(0.1);

    paddleWidth_ = new QSpinBox(this);
    paddleWidth_->setObjectName(QStringLiteral("paddleWidth"));
    paddleWidth_->setRange(static_cast<int>(MinPaddleWidth), static_cast<int>(MaxPaddleWidth));
    paddleWidth_->setSuffix(QStringLiteral(" px"));

    balls_ = new QSpinBox(this);
    balls_->setObjectName(QStringLiteral("balls"));
    // The lowest value, UnlimitedBalls, appears as 無制限 through the special value text that
    // Retranslate sets.
    balls_->setRange(UnlimitedBalls, MaxBalls);

    auto* form = new QFormLayout;
    // The labels are kept in field order, which Retranslate's label texts follow one to one.
    for (QWidget* field : std::initializer_list<QWidget*>{preset_, ballSpeed_, speedUp_, speedCap_,
                                                          paddleWidth_, balls_}) {
        auto* label = new QLabel(this);
        label->setBuddy(field);
        form->addRow(label, field);
        fieldLabels_.push_back(label);
    }

    note_ = new QLabel(this);
    note_->setWordWrap(true);

    // The person's own games, recorded for a player fitted to them.
    record_ = new QCheckBox(this);
    record_->setObjectName(QStringLiteral("record"));
    record_->setChecked(ReadRecordPlays());
    clearRecordings_ = new QPushButton(this);
    clearRecordings_->setObjectName(QStringLiteral("clearRecordings"));
    // Not an auto-default button, so Enter in the dialog goes to OK rather than to clearing.
    clearRecordings_->setAutoDefault(false);
    connect(clearRecordings_, &QPushButton::clicked, this, &PlaySettingsDialog::ClearRecordings);
    auto* recording = new QHBoxLayout;
    recording->addWidget(record_);
    recording->addStretch();
    recording->addWidget(clearRecordings_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons_ = buttons;
    connect(buttons, &QDialogButtonBox::accepted, this, &PlaySettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PlaySettingsDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note_);
    layout->addLayout(recording);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Texts come first, then the stored rules. The value signals are connected only afterwards, so
    // this filling raises no change beyond SetSettings's own call.
    Retranslate();
    SetSettings(ReadPlaySettings());
    const StageRules rules = RulesForStage(stagePath);
    if ((setRules_ = SetRulesNote::Create(rules, this))) {
        layout->insertWidget(0, setRules_);
        setSettings_ = rules.setRules;
        // A set file that gives rules, when own rules are not chosen, opens with its rules shown
        // and fixed.
        if (rules.setGivesRules && !rules.ownChosen)
            ShowOwnRules(false);
        connect(setRules_, &SetRulesNote::OwnChosenChanged, this,
                &PlaySettingsDialog::ShowOwnRules);
    }
    // activated fires only when a person chooses, so FieldChanged's own setCurrentIndex does not
    // loop back into ChoiceChosen.
    connect(preset_, &QComboBox::activated, this, &PlaySettingsDialog::ChoiceChosen);
    connect(ballSpeed_, &QSpinBox::valueChanged, this, &PlaySettingsDialog::FieldChanged);
    connect(speedUp_, &QDoubleSpinBox::valueChanged, this, &PlaySettingsDialog::FieldChanged);
    connect(speedCap_, &QDoubleSpinBox::valueChanged, this, &PlaySettingsDialog::FieldChanged);
    connect(paddleWidth_, &QSpinBox::valueChanged, this, &PlaySettingsDialog::FieldChanged);
    connect(balls_, &QSpinBox::valueChanged, this, &PlaySettingsDialog::FieldChanged);
}

PlaySettingsDialog::~PlaySettingsDialog() = default;

void PlaySettingsDialog::Retranslate() {
    setWindowTitle(tr("試遊の設定"));
    // In the order of Choice.
    const QString presets[] = {tr("かんたん"), tr("ふつう"), tr("むずかしい"), tr("カスタム")};
    for (int i = Easy; i <= Custom; ++i)
        preset_->setItemText(i, presets[i]);
    ballSpeed_->setSuffix(tr(" px/秒"));
    speedCap_->setSuffix(tr(" 倍"));
    balls_->setSpecialValueText(tr("無制限"));
    // In the order of the fields.
    const QString labels[] = {
        tr("難易度(&D):"),     tr("ボールの速さ(&B):"), tr("パドルに当たるごとの加速(&U):"),
        tr("加速の上限(&L):"), tr("パドルの幅(&W):"),   tr("ボールの数(&N):")};
    for (std::size_t i = 0; i < fieldLabels_.size(); ++i)
        fieldLabels_[i]->setText(labels[i]);
    note_->setText(tr("変更は次の試遊（F5 や R でのやり直し）から使われます。"));
    record_->setText(tr("プレイを記録する"));
    clearRecordings_->setText(tr("記録を消去..."));
    buttons_->button(QDialogButtonBox::Cancel)->setText(tr("キャンセル"));
}

void PlaySettingsDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QDialog::changeEvent(event);
}

GameSettings PlaySettingsDialog::Settings() const {
    // Converts the shown percentage back to a fraction; the balls, UnlimitedBalls included, pass
    // through unchanged.
    return {static_cast<double>(ballSpeed_->value()), speedUp_->value() / 100, speedCap_->value(),
            static_cast<double>(paddleWidth_->value()), balls_->value()};
}

void PlaySettingsDialog::SetSettings(const GameSettings& settings) {
    // Raised while the fields are filled, so that each setValue's valueChanged does not reset the
    // preset list from a half-filled set of values.
    filling_ = true;
    // The whole-pixel boxes take the nearest integer: 412.6 px/s shows as 413.
    ballSpeed_->setValue(static_cast<int>(std::lround(settings.ballSpeed)));
    speedUp_->setValue(settings.speedUp * 100);
    speedCap_->setValue(settings.speedCap);
    paddleWidth_->setValue(static_cast<int>(std::lround(settings.paddleWidth)));
    balls_->setValue(settings.balls);
    filling_ = false;
    FieldChanged();
}

PlaySettingsDialog::Choice PlaySettingsDialog::CurrentChoice() const {
    const GameSettings shown = Settings();
    // The Choice values Easy to Hard index ListedPresets; shown values that match no preset
    // exactly count as Custom.
    for (const Choice c : {Easy, Normal, Hard})
        if (shown == PresetSettings(ListedPresets[c]))
            return c;
    return Custom;
}

void PlaySettingsDialog::ChoiceChosen(int index) {
    // Custom keeps the values shown.
    if (index >= Easy && index <= Hard)
        SetSettings(PresetSettings(ListedPresets[index]));
    else
        FieldChanged();
}

void PlaySettingsDialog::FieldChanged() {
    if (filling_)
        return;
    // The cap matters only while the ball speeds up.
    speedCap_->setEnabled(!fixed_ && speedUp_->value() > 0);
    preset_->setCurrentIndex(CurrentChoice());
}

void PlaySettingsDialog::ShowOwnRules(bool own) {
    // Returns when the fields already show the side asked for, so a repeated signal cannot
    // overwrite own_.
    if (own == !fixed_)
        return;
    // The person's values are saved before the set rules replace them, so they come back when own
    // rules are chosen again.
    if (!own)
        own_ = Settings();
    fixed_ = !own;
    SetSettings(own ? own_ : setSettings_);
    // The cap box is left out here; FieldChanged decides it from fixed_ and the speed-up.
    for (QWidget* field :
         std::initializer_list<QWidget*>{preset_, ballSpeed_, speedUp_, paddleWidth_, balls_})
        field->setEnabled(own);
    FieldChanged();
}

void PlaySettingsDialog::accept() {
    // The set file's rules shown are not one's own: those stay as stored.
    if (!fixed_)
        WritePlaySettings(Settings());
    // The own-rules choice is stored for the stage only when the note offers it.
    if (setRules_ && setRules_->OffersOwn())
        ChooseOwnRules(stagePath_, setRules_->OwnChosen());
    // The recording switch is stored on OK, whichever rules are shown.
    WriteRecordPlays(record_->isChecked());
    QDialog::accept();
}

void PlaySettingsDialog::ClearRecordings() {
    PlayRecordings& recordings = PlayRecordings::Instance();
    // Read from the files now, so the question gives the current count.
    const PlayRecordings::Summary held = recordings.Summarize();
    QMessageBox question(QMessageBox::Question, QStringLiteral("Dovrane"),
                         tr("記録したプレイ（%1 件、%2 分）をすべて消去しますか？")
                             .arg(held.games)
                             .arg(QString::number(held.minutes, 'f', held.minutes < 10 ? 1 : 0)),
                         QMessageBox::NoButton, this);
    question.setObjectName(QStringLiteral("clearRecordingsQuestion"));
    QPushButton* clear = question.addButton(tr("消去(&D)"), QMessageBox::DestructiveRole);
    // Cancel is the default button, so Enter does not clear.
    question.setDefaultButton(question.addButton(tr("キャンセル"), QMessageBox::RejectRole));
    question.exec();
    // Only the clear button clears; closing the box any other way keeps the recordings.
    if (question.clickedButton() == clear)
        recordings.Clear();
}

} // namespace dovrane
