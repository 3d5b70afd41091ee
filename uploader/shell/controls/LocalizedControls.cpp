/*
 * Constructs the localized controls and ties them to the localization handler. A constructor only
 * stores the text identifier and enlists the control; the caption is fetched later, when
 * updateCaption() runs with a bound lookup. connectLocalizedControls() binds that lookup and hands
 * the handler the function that refreshes all captions.
 */
#include "shell/controls/LocalizedControls.h"

#include "shell/controls/QtTranslations.h"
#include "shell/texts/TLocalizationHandler.h"

THVMLabel::THVMLabel(QWidget* parent, const QString& textIdentifier) : QLabel(parent) {
    // Looked-up texts are shown literally, so characters such as "<" are never taken for markup.
    setTextFormat(Qt::PlainText);
    TextIdentifier = textIdentifier;
    enlist(this);
}

THVMButton::THVMButton(QWidget* parent, const QString& textIdentifier) : vcl::Button(parent) {
    TextIdentifier = textIdentifier;
    enlist(this);
}

THVMBitBtn::THVMBitBtn(QWidget* parent, const QString& textIdentifier) : vcl::Button(parent) {
    TextIdentifier = textIdentifier;
    enlist(this);
}

THVMCheckBox::THVMCheckBox(QWidget* parent, const QString& textIdentifier) : QCheckBox(parent) {
    TextIdentifier = textIdentifier;
    enlist(this);
}

THVMRadioButton::THVMRadioButton(QWidget* parent, const QString& textIdentifier) : QRadioButton(parent) {
    TextIdentifier = textIdentifier;
    enlist(this);
}

THVMGroupBox::THVMGroupBox(QWidget* parent, const QString& textIdentifier) : QGroupBox(parent) {
    TextIdentifier = textIdentifier;
    enlist(this);
}

THVMTabSheet::THVMTabSheet(vcl::PageControl* pageControl, const QString& textIdentifier)
    : vcl::TabSheet(pageControl) {
    TextIdentifier = textIdentifier;
    enlist(this);
}

THVMSpeedButton::THVMSpeedButton(QWidget* parent, const QString& textIdentifier) : QToolButton(parent) {
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    TextIdentifier = textIdentifier;
    enlist(this);
}

THVMMenuItem::THVMMenuItem(QObject* parent, const QString& textIdentifier) : vcl::MenuItem(parent) {
    TextIdentifier = textIdentifier;
    enlist(this);
}

// The flag is read when the caption is applied, so changing it takes effect at the next
// updateCaption(). "Open" becomes "Open..."; an unknown identifier leaves just the dots.
void THVMMenuItem::applyCaption(const QString& text) {
    setCaption(AddDotsToCaption ? text + QStringLiteral("...") : text);
}

THVMEdit::THVMEdit(QWidget* parent) : QLineEdit(parent) {
    enlist(this);
}

// Each class has its own static hook, so a new caption class needs a line here and another in
// updateLocalizedCaptions().
void bindLocalizedControls(const LocalizedLookup& lookup) {
    THVMTabSheet::LocalizedGetText = lookup;
    THVMSpeedButton::LocalizedGetText = lookup;
    THVMRadioButton::LocalizedGetText = lookup;
    THVMLabel::LocalizedGetText = lookup;
    THVMGroupBox::LocalizedGetText = lookup;
    THVMCheckBox::LocalizedGetText = lookup;
    THVMButton::LocalizedGetText = lookup;
    THVMBitBtn::LocalizedGetText = lookup;
    THVMMenuItem::LocalizedGetText = lookup;
}

void updateLocalizedCaptions() {
    // Qt's own dialogs follow the interface language too.
    useQtTranslations(localizationHandler().getLanguage());
    THVMTabSheet::updateCaptions();
    THVMSpeedButton::updateCaptions();
    THVMBitBtn::updateCaptions();
    THVMButton::updateCaptions();
    THVMRadioButton::updateCaptions();
    THVMLabel::updateCaptions();
    THVMGroupBox::updateCaptions();
    THVMCheckBox::updateCaptions();
    THVMMenuItem::updateCaptions();
}

void connectLocalizedControls() {
    TLocalizationHandler& handler = localizationHandler();
    // The lambda holds the handler by reference, so the handler must live as long as the hooks are
    // in use.
    bindLocalizedControls(
        [&handler](const QString& identifier, QString& text) { handler.lookupText(identifier, text); });
    // Registered after the binding, because a refresh with unset hooks changes no captions.
    handler.setCaptionRefresher(&updateLocalizedCaptions);
}

QWidget* getRootParent(QWidget* control) {
    while (control && control->parentWidget())
        control = control->parentWidget();
    return control;
}
