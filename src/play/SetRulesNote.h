// What 試遊の設定 says of a stage whose folder has a dovrane-set.json: that
// the set's rules are played by, with a box to keep one's own for the folder
// (自分の設定を使う); or, for a set file with an error, that the person's own
// are played by, and why.
#pragma once

#include "StageRules.h"

#include <QWidget>

class QCheckBox;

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

  private:
    SetRulesNote(const StageRules& rules, QWidget* parent);

    QCheckBox* own_ = nullptr;
};

} // namespace dovrane
