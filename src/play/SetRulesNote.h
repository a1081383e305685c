// What 試遊の設定 says of a stage whose folder has a dovrane-set.json: that
// the set's rules are played by, with a box to keep one's own for the folder
// (自分の設定を使う); or, for a set file with an error, that the person's own
// are played by, and why.
#pragma once

#include "StageRules.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;

namespace dovrane {

class SetRulesNote : public QWidget {
    Q_OBJECT
  public:
    // Null when the stage's folder has no set file, or one without rules.
    static SetRulesNote* Create(const StageRules& rules, QWidget* parent);

    // Whether it offers the box to keep one's own rules (a set file with
    // rules), and whether that is ticked.
    bool OffersOwn() const { return own_ != nullptr; }
    bool OwnChosen() const;

  signals:
    void OwnChosenChanged(bool own);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    SetRulesNote(const StageRules& rules, QWidget* parent);
    // The texts in the interface's language; at start and on LanguageChange.
    void Retranslate();

    QLabel* note_ = nullptr;
    QCheckBox* own_ = nullptr;
    std::optional<QString> problem_; // the set file's error, when it has one
};

} // namespace dovrane
