/*
 * Echoes the message box that the base class has just recorded to standard error.
 */
#include "program/mainwindow/UnattendedPrompts.h"

#include <cstdio>

bool UnattendedPrompts::answerModal(vcl::Form& form) {
    const std::size_t before = shown().size();
    const bool answered = MessageBoxScript::answerModal(form);
    // Without growth, back() would be an older box, or undefined on an empty record.
    if (shown().size() > before) {
        const Shown& box = shown().back();
        std::fprintf(stderr, "[%s] %s\n", qPrintable(box.title),
                     qPrintable(box.lines.join(QLatin1Char(' '))));
        std::fflush(stderr);
    }
    return answered;
}

bool UnattendedPrompts::requested() {
    return !qEnvironmentVariableIsEmpty("ZEREDIRA_UNATTENDED");
}
