/*
 * Builds the note 試遊の設定 shows for a stage's set file. Create makes a widget only when the set file
 * gives rules or has an error text. The constructor adds the own-rules box only when it gives
 * rules, and Retranslate writes the texts for whichever case was built.
 */
#include "SetRulesNote.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace dovrane {

SetRulesNote* SetRulesNote::Create(const StageRules& rules, QWidget* parent) {
    // With neither rules nor an error text there is nothing to tell, so no widget is made.
    if (!rules.setGivesRules && rules.problem.isEmpty())
        return nullptr;
    return new SetRulesNote(rules, parent);
}

SetRulesNote::SetRulesNote(const StageRules& rules, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("setRules"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("setRulesNote"));
    note_->setWordWrap(true);
    note_->setToolTip(rules.setFile);
    layout->addWidget(note_);
    // An error text is kept only when the set gives no rules; beside rules it is not shown.
    problem_ = rules.setGivesRules ? std::nullopt : std::optional(rules.problem);
    // A set file with an error gives no rules: the person's own play.
    if (!problem_) {
        own_ = new QCheckBox(this);
        own_->setObjectName(QStringLiteral("ownRules"));
        own_->setChecked(rules.ownChosen);
        layout->addWidget(own_);
        connect(own_, &QCheckBox::toggled, this, &SetRulesNote::OwnChosenChanged);
    }
    Retranslate();
}

void SetRulesNote::Retranslate() {
    if (problem_) {
        note_->setText(tr("このフォルダーの dovrane-set.json に誤りがあるため、"
                          "自分の設定で遊びます。\n%1")
                           .arg(*problem_));
        return;
    }
    // own_ was made exactly when problem_ is empty, so it is non-null here.
    note_->setText(tr("このフォルダーの dovrane-set.json の規則で遊びます。"));
    own_->setText(tr("自分の設定を使う"));
}

void SetRulesNote::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QWidget::changeEvent(event);
}

bool SetRulesNote::OwnChosen() const {
    // False when there is no box, as for a set file with an error.
    return own_ && own_->isChecked();
}

} // namespace dovrane
