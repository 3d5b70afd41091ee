#include "testsupport/uiscript/ShownTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

bool showsText(const QString& spec) {
    const QString path = spec.section(u'=', 0, 0);
    const QString text = spec.section(u'=', 1);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->objectName() != path.section(u'/', 0, 0))
            continue;
        const QString name = path.section(u'/', 1);
        if (const auto* label = window->findChild<QLabel*>(name))
            return label->text() == text;
        if (const auto* button = window->findChild<QAbstractButton*>(name))
            return button->text() == text;
    }
    return false;
}
