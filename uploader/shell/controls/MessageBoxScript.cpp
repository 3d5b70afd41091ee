/*
 * Records each TFormHVMDialog box and then fills in the next scripted answer, if there is one.
 */
#include "shell/controls/MessageBoxScript.h"

#include "shell/controls/TFormHVMDialog.h"

bool MessageBoxScript::answerModal(vcl::Form& form) {
    auto* box = qobject_cast<TFormHVMDialog*>(&form);
    // False marks a form that is not handled here; it uses up no answer.
    if (!box)
        return false;
    // Recorded before the answer is applied, and also when no answers are left.
    shown_.push_back({box->title(), box->messageLines(), box->icon(), box->buttonSet(), box->checkBoxText(),
                      box->radioItems()});
    if (answers_.empty())
        return true;
    const Answer answer = answers_.front();
    answers_.pop_front();
    box->result = answer.result;
    box->setChecked(answer.checked);
    box->setSelectedIndex(answer.radioIndex);
    return true;
}

QStringList MessageBoxScript::messages(QChar betweenLines) const {
    QStringList texts;
    for (const Shown& box : shown_)
        texts << box.lines.join(betweenLines);
    return texts;
}
