#pragma once

#include "platform/vcl/Prompts.h"
#include "shell/controls/DialogChoices.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

// Answers the message boxes a flow opens in place of the user, in order, and records what each
// box showed. A box asked when no answer is left keeps its preset (as if closed by its close box).
// Other windows are shown as usual.
class MessageBoxScript : public vcl::Prompts {
public:
    struct Answer {
        int result;
        bool checked = false;
        int radioIndex = 0;
    };

    struct Shown {
        QString title;
        QStringList lines;
        std::optional<DialogIcon> icon;
        std::optional<DialogButtons> buttons;
        QString checkBoxText;
        QStringList radioItems;
    };

    void push(Answer answer) { answers_.push_back(answer); }
    const std::vector<Shown>& shown() const { return shown_; }
    // The text of each box shown so far, its lines joined by betweenLines.
    QStringList messages(QChar betweenLines = u'\n') const;
    std::size_t unanswered() const { return answers_.size(); }

    bool answerModal(vcl::Form& form) override;

private:
    std::deque<Answer> answers_;
    std::vector<Shown> shown_;
};
