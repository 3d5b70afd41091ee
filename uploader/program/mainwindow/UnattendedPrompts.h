#pragma once

#include "shell/controls/MessageBoxScript.h"

// For runs without a person at the screen (smoke tests of the real program): every message box is
// answered with its preset, as if closed by its close box, and its title and lines are written to
// standard error. Other windows show as usual.
class UnattendedPrompts : public MessageBoxScript {
public:
    bool answerModal(vcl::Form& form) override;

    // True when ZEREDIRA_UNATTENDED is set to a non-empty value.
    static bool requested();
};
