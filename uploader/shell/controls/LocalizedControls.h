#pragma once

#include "platform/vcl/Button.h"
#include "platform/vcl/MenuItem.h"
#include "platform/vcl/PageControl.h"
#include "shell/controls/LocalizedFamily.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

// The localized controls: each carries text identifiers instead of literal texts and fetches its
// caption and hint in the current language on updateCaption(); updateCaptions() refreshes every
// live instance of the class, in shown and hidden windows alike.

class THVMLabel : public QLabel, public LocalizedCaption<THVMLabel> {
    Q_OBJECT
public:
    explicit THVMLabel(QWidget* parent = nullptr, const QString& textIdentifier = {});
    static const std::vector<THVMLabel*>& allTHVMLabels() { return liveInstances(); }
    void applyCaption(const QString& text) { setText(text); }
};

class THVMButton : public vcl::Button, public LocalizedCaption<THVMButton> {
    Q_OBJECT
public:
    explicit THVMButton(QWidget* parent = nullptr, const QString& textIdentifier = {});
    static const std::vector<THVMButton*>& allTHVMButtons() { return liveInstances(); }
    void applyCaption(const QString& text) { setText(text); }
};

// A button with a glyph (its icon).
class THVMBitBtn : public vcl::Button, public LocalizedCaption<THVMBitBtn> {
    Q_OBJECT
public:
    explicit THVMBitBtn(QWidget* parent = nullptr, const QString& textIdentifier = {});
    static const std::vector<THVMBitBtn*>& allTHVMBitBtns() { return liveInstances(); }
    void applyCaption(const QString& text) { setText(text); }
};

class THVMCheckBox : public QCheckBox, public LocalizedCaption<THVMCheckBox> {
    Q_OBJECT
public:
    explicit THVMCheckBox(QWidget* parent = nullptr, const QString& textIdentifier = {});
    static const std::vector<THVMCheckBox*>& allTHVMCheckBoxes() { return liveInstances(); }
    void applyCaption(const QString& text) { setText(text); }
};

class THVMRadioButton : public QRadioButton, public LocalizedCaption<THVMRadioButton> {
    Q_OBJECT
public:
    explicit THVMRadioButton(QWidget* parent = nullptr, const QString& textIdentifier = {});
    static const std::vector<THVMRadioButton*>& allTHVMRadioButtons() { return liveInstances(); }
    void applyCaption(const QString& text) { setText(text); }
};

class THVMGroupBox : public QGroupBox, public LocalizedCaption<THVMGroupBox> {
    Q_OBJECT
public:
    explicit THVMGroupBox(QWidget* parent = nullptr, const QString& textIdentifier = {});
    static const std::vector<THVMGroupBox*>& allTHVMGroupBoxes() { return liveInstances(); }
    void applyCaption(const QString& text) { setTitle(text); }
};

class THVMTabSheet : public vcl::TabSheet, public LocalizedCaption<THVMTabSheet> {
    Q_OBJECT
public:
    explicit THVMTabSheet(vcl::PageControl* pageControl = nullptr, const QString& textIdentifier = {});
    static const std::vector<THVMTabSheet*>& allTHVMTabSheets() { return liveInstances(); }
    void applyCaption(const QString& text) { setCaption(text); }
};

// A flat tool button.
class THVMSpeedButton : public QToolButton, public LocalizedCaption<THVMSpeedButton> {
    Q_OBJECT
public:
    explicit THVMSpeedButton(QWidget* parent = nullptr, const QString& textIdentifier = {});
    static const std::vector<THVMSpeedButton*>& allTHVMSpeedButtons() { return liveInstances(); }
    void applyCaption(const QString& text) { setText(text); }
};

// A menu item; with AddDotsToCaption its caption ends in "...". Its hint has no show flag.
class THVMMenuItem : public vcl::MenuItem, public LocalizedCaption<THVMMenuItem> {
    Q_OBJECT
public:
    explicit THVMMenuItem(QObject* parent = nullptr, const QString& textIdentifier = {});
    static const std::vector<THVMMenuItem*>& allTHVMMenuItems() { return liveInstances(); }
    void applyCaption(const QString& text);

    bool AddDotsToCaption = false;
};

// An edit box with a localized hint only; it never touches the edited text.
class THVMEdit : public QLineEdit, public LocalizedHint<THVMEdit> {
    Q_OBJECT
public:
    explicit THVMEdit(QWidget* parent = nullptr);
    static const std::vector<THVMEdit*>& allTHVMEdits() { return liveInstances(); }
};

// Binds the lookup of the nine caption classes (not THVMEdit's nor TImageButton's).
void bindLocalizedControls(const LocalizedLookup& lookup);
// Refreshes the nine caption classes, in the order the localization handler's refresh uses.
void updateLocalizedCaptions();
// Binds the nine classes to the program's localization handler and registers the refresh with it.
void connectLocalizedControls();

// The outermost parent of a control (the control itself when it has none); null for null.
QWidget* getRootParent(QWidget* control);
