#include "accounts/FormTexts.h"

#include "shell/controls/LocalizedControls.h"
#include "shell/texts/TLocalizationHandler.h"

namespace {

template <class Control> void refresh(QWidget* window) {
    for (Control* control : window->findChildren<Control*>())
        control->updateCaption();
}

} // namespace

QString text(const QString& identifier) {
    return localizationHandler().getText(identifier);
}

void refreshCaptions(QWidget* window) {
    refresh<THVMLabel>(window);
    refresh<THVMButton>(window);
    refresh<THVMBitBtn>(window);
    refresh<THVMCheckBox>(window);
}
