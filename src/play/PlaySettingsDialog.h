// The dialog that sets the rules the play window plays by (ball speed,
// speed-up, paddle width, balls), which PlaySettings.h keeps between runs.
#pragma once

#include "GameSettings.h"
#include "PlaySettings.h"

#include <QDialog>
#include <QString>

#include <vector>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QComboBox;
class QPushButton;
class QDoubleSpinBox;
class QSpinBox;

namespace dovrane {

class SetRulesNote;

// "試遊の設定": a preset or custom values, stored on OK. For a stage whose
// folder's dovrane-set.json gives rules (StageRules.h), it shows those,
// read-only, and a box to keep one's own for the folder instead. Also
// whether the play window records a person's games (プレイを記録する), and
// 記録を消去..., which removes every recorded play once the person says so.
class PlaySettingsDialog : public QDialog {
    Q_OBJECT
  public:
    // The preset list's entries, in order; Custom stands for values that
    // match no preset.
    enum Choice { Easy, Normal, Hard, Custom };

    // Shows the stored rules (ReadPlaySettings), or the set file's rules
    // for the stage at stagePath.
    explicit PlaySettingsDialog(QWidget* owner, const QString& stagePath = {});
    ~PlaySettingsDialog() override;

    // The rules as the fields show them.
    GameSettings Settings() const;
    void SetSettings(const GameSettings& settings);
    // The preset the fields match, or Custom.
    Choice CurrentChoice() const;

    // Stores the rules shown (unless they are the set file's) and the
    // choice of the box, then closes.
    void accept() override;

    // 記録を消去...: asks, naming the plays and their minutes, and removes
    // them on 消去.
    void ClearRecordings();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    // The texts in the interface's language; at start and on LanguageChange.
    void Retranslate();
    void ChoiceChosen(int index);
    void FieldChanged();
    // Shows one's own rules, or the set file's read-only.
    void ShowOwnRules(bool own);

    QComboBox* preset_ = nullptr;
    QSpinBox* ballSpeed_ = nullptr;
    QDoubleSpinBox* speedUp_ = nullptr; // in percent
    QDoubleSpinBox* speedCap_ = nullptr;
    QSpinBox* paddleWidth_ = nullptr;
    QSpinBox* balls_ = nullptr; // 0: unlimited
    bool filling_ = false;      // the fields are being set from a preset
    QString stagePath_;
    SetRulesNote* setRules_ = nullptr; // null: no set file beside the stage
    GameSettings setSettings_;         // the set file's rules
    GameSettings own_;                 // one's own, while the set's are shown
    bool fixed_ = false;               // the set file's rules are shown
    QCheckBox* record_ = nullptr;
    QPushButton* clearRecordings_ = nullptr;
    std::vector<QLabel*> fieldLabels_; // in the order of the fields
    QLabel* note_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

} // namespace dovrane
