#include "SetRulesNote.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace dovrane {

SetRulesNote* SetRulesNote::Create(const StageRules& rules, QWidget* parent) {
    if (!rules.setGivesRules && rules.problem.isEmpty())
        return nullptr;
    return new SetRulesNote(rules, parent);
}

SetRulesNote::SetRulesNote(const StageRules& rules, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("setRules"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* note = new QLabel(this);
    note->setObjectName(QStringLiteral("setRulesNote"));
    note->setWordWrap(true);
    note->setToolTip(rules.setFile);
    layout->addWidget(note);
    if (!rules.setGivesRules) {
        // A set file with an error gives no rules: the person's own play.
        note->setText(QStringLiteral("このフォルダーの dovrane-set.json に誤りがあるため、"
                                     "自分の設定で遊びます。\n%1")
                          .arg(rules.problem));
        return;
    }
    note->setText(QStringLiteral("このフォルダーの dovrane-set.json の規則で遊びます。"));
    own_ = new QCheckBox(QStringLiteral("自分の設定を使う"), this);
    own_->setObjectName(QStringLiteral("ownRules"));
    own_->setChecked(rules.ownChosen);
    layout->addWidget(own_);
    connect(own_, &QCheckBox::toggled, this, &SetRulesNote::OwnChosenChanged);
}

bool SetRulesNote::OwnChosen() const {
    return own_ && own_->isChecked();
}

} // namespace dovrane
