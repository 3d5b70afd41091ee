/*
 * Refreshes the captions of a window's localized labels, buttons and check boxes, one control
 * class after another, including controls nested in other widgets.
 */
#include "accounts/FormTexts.h"

#include "shell/controls/LocalizedControls.h"

namespace {

template <class Control> void refresh(QWidget* window) {
    for (Control* control : window->findChildren<Control*>())
        control->updateCaption();
}

} // namespace

void refreshCaptions(QWidget* window) {
    refresh<THVMLabel>(window);
    refresh<THVMButton>(window);
    refresh<THVMBitBtn>(window);
    refresh<THVMCheckBox>(window);
}
