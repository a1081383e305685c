// The rules the play window plays by (ball speed, speed-up, paddle width,
// balls), kept between runs in the user's settings, and the dialog that sets
// them.
#pragma once

#include "GameSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QDoubleSpinBox;
class QSpinBox;

namespace dovrane {

// The rules as last confirmed in the dialog, from QSettings. The settings
// file is outside input: a value of the ball, the speed-up or the paddle
// that is missing, not a number or out of range (SettingsProblem) gives the
// normal preset for all of them, never a mix of stored and default values.
// The balls are 1 to 9 or "unlimited"; missing (a file from before there
// were balls) or anything else, they are the balls of the preset that the
// other rules are, or the normal preset's for rules of one's own.
GameSettings ReadPlaySettings();
// Stores the rules for the play window's next start. False, storing
// nothing, for rules that cannot be played.
bool WritePlaySettings(const GameSettings& settings);

// "試遊の設定": a preset or custom values, stored on OK; whether the play
// window records a person's games (プレイを記録する), and 記録を消去...,
// which removes every recorded play once the person says so.
class PlaySettingsDialog : public QDialog {
    Q_OBJECT
  public:
    // The preset list's entries, in order; Custom stands for values that
    // match no preset.
    enum Choice { Easy, Normal, Hard, Custom };

    // Shows the stored rules (ReadPlaySettings).
    explicit PlaySettingsDialog(QWidget* owner);
    ~PlaySettingsDialog() override;

    // The rules as the fields show them.
    GameSettings Settings() const;
    void SetSettings(const GameSettings& settings);
    // The preset the fields match, or Custom.
    Choice CurrentChoice() const;

    // Stores the rules shown, then closes.
    void accept() override;

    // 記録を消去...: asks, naming the plays and their minutes, and removes
    // them on 消去.
    void ClearRecordings();

  private:
    void ChoiceChosen(int index);
    void FieldChanged();

    QComboBox* preset_ = nullptr;
    QSpinBox* ballSpeed_ = nullptr;
    QDoubleSpinBox* speedUp_ = nullptr; // in percent
    QDoubleSpinBox* speedCap_ = nullptr;
    QSpinBox* paddleWidth_ = nullptr;
    QSpinBox* balls_ = nullptr; // 0: unlimited
    QCheckBox* record_ = nullptr;
    QPushButton* clearRecordings_ = nullptr;
    bool filling_ = false; // the fields are being set from a preset
};

} // namespace dovrane
