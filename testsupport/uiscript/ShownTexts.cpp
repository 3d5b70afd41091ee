/*
 * Looks up a widget by window and object name and compares the text it shows, exactly and with
 * case, with the wanted one.
 */
#include "testsupport/uiscript/ShownTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTableWidget>

namespace {

bool tableShows(const QTableWidget& table, const QString& text) {
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < table.columnCount(); ++column) {
            const QTableWidgetItem* item = table.item(row, column);
            if (item && item->text() == text)
                return true;
        }
    }
    return false;
}

} // namespace

bool showsText(const QString& target) {
    const QString path = target.section(u'=', 0, 0);
    // The text runs to the end, so it may hold '=' itself: "Main/Info=a=b" waits for "a=b".
    const QString text = target.section(u'=', 1);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->objectName() != path.section(u'/', 0, 0))
            continue;
        const auto* widget = window->findChild<QWidget*>(path.section(u'/', 1));
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            return label->text() == text;
        // A button's text includes its '&' mnemonic mark, so the wanted text needs it too.
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            return button->text() == text;
        // The search covers only descendants, so the name must be that of a widget around the
        // table.
        const auto* table = widget ? widget->findChild<QTableWidget*>() : nullptr;
        return table && tableShows(*table, text);
    }
    return false;
}
