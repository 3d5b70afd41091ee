// Steps on a window's controls by their names, "Window/Control", each waiting until the window is
// visible and takes input (no other window is modal) and the control is visible and enabled:
//   menu:Window/Item       chooses the window's menu item;
//   page:Window/Pages=N    shows page N (from 0) of the page control;
//   pick:Window/Group=N    clicks item N (from 0) of the radio group;
//   value:Window/Group     writes "ui-script: value Window/Group <N>", the radio group's chosen
//                          item (-1 for none); of a line edit (enabled or not), its text;
//   wait:Window            is taken once the window takes input;
//   quit-hiding:Window     once the window is visible, hides every top-level window and asks the
//                          application to quit (under the windows platform the end waits without
//                          end while a window is shown).
#include "testsupport/uiscript/Report.h"
#include "testsupport/uiscript/UiScript.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <algorithm>

namespace {

// The control of "Window/Control=text" in a window that takes input; the text after '=' goes to
// value.
template <class Control> Control* findControl(const QString& argument, QString* value = nullptr) {
    const QString path = argument.section(u'=', 0, 0);
    if (value)
        *value = argument.section(u'=', 1);
    QWidget* window = UiScript::visibleWindow(path.section(u'/', 0, 0));
    if (!window || !UiScript::takesInput(*window))
        return nullptr;
    return window->findChild<Control*>(path.section(u'/', 1));
}

bool usable(const QWidget* control) {
    return control && control->isVisible() && control->isEnabled();
}

QList<QRadioButton*> items(const QGroupBox& group) {
    return group.findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
}

// Posted, so a modal window the item opens runs its loop outside the script's tick.
bool chooseMenuItem(const QString& argument) {
    auto* item = findControl<QAction>(argument);
    if (!item || !item->isEnabled())
        return false;
    QMetaObject::invokeMethod(item, &QAction::trigger, Qt::QueuedConnection);
    return true;
}

bool showPage(const QString& argument) {
    QString page;
    auto* pages = findControl<QTabWidget>(argument, &page);
    bool isNumber = false;
    const int index = page.toInt(&isNumber);
    if (!usable(pages) || !isNumber || index < 0 || index >= pages->count())
        return false;
    pages->setCurrentIndex(index);
    return true;
}

bool pickItem(const QString& argument) {
    QString item;
    const auto* group = findControl<QGroupBox>(argument, &item);
    if (!usable(group))
        return false;
    const QList<QRadioButton*> buttons = items(*group);
    bool isNumber = false;
    const int index = item.toInt(&isNumber);
    if (!isNumber || index < 0 || index >= buttons.size() || !usable(buttons[index]))
        return false;
    QMetaObject::invokeMethod(buttons[index], &QAbstractButton::click, Qt::QueuedConnection);
    return true;
}

bool reportValue(const QString& argument) {
    if (const auto* edit = findControl<QLineEdit>(argument); edit && edit->isVisible()) {
        reportLine("value", argument + u' ' + edit->text());
        return true;
    }
    const auto* group = findControl<QGroupBox>(argument);
    if (!usable(group))
        return false;
    const QList<QRadioButton*> buttons = items(*group);
    const auto chosen = std::find_if(buttons.begin(), buttons.end(),
                                     [](const QRadioButton* button) { return button->isChecked(); });
    const qsizetype index = chosen == buttons.end() ? -1 : chosen - buttons.begin();
    reportLine("value", argument + u' ' + QString::number(index));
    return true;
}

bool waitForInput(const QString& windowName) {
    const QWidget* window = UiScript::visibleWindow(windowName);
    return window && UiScript::takesInput(*window);
}

bool quitHiding(const QString& windowName) {
    if (!UiScript::visibleWindow(windowName))
        return false;
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
    return true;
}

[[maybe_unused]] const bool added = UiScript::addStepKind(QStringLiteral("menu:"), chooseMenuItem) &&
                                    UiScript::addStepKind(QStringLiteral("page:"), showPage) &&
                                    UiScript::addStepKind(QStringLiteral("pick:"), pickItem) &&
                                    UiScript::addStepKind(QStringLiteral("value:"), reportValue) &&
                                    UiScript::addStepKind(QStringLiteral("wait:"), waitForInput) &&
                                    UiScript::addStepKind(QStringLiteral("quit-hiding:"), quitHiding);

} // namespace
