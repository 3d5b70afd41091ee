/*
 * Finds a table row by the exact text of one of its cells and toggles it by sending the table a
 * space key press.
 */
#include "testsupport/uiscript/GridTicks.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTableWidget>

namespace {

int rowShowing(const QTableWidget& table, const QString& text) {
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < table.columnCount(); ++column) {
            const QTableWidgetItem* item = table.item(row, column);
            if (item && item->text() == text)
                return row;
        }
    }
    return -1;
}

} // namespace

bool tickGridRow(const QString& target) {
    const QString path = target.section(u'=', 0, 0);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // The part before '/' names the window; "Main/Files=a.txt" looks in window "Main" for the
        // widget "Files".
        if (!window->isVisible() || window->objectName() != path.section(u'/', 0, 0))
            continue;
        const auto* grid = window->findChild<QWidget*>(path.section(u'/', 1));
        auto* table = grid ? grid->findChild<QTableWidget*>() : nullptr;
        const int row = table ? rowShowing(*table, target.section(u'=', 1)) : -1;
        if (row < 0)
            return false;
        // The key acts on the current cell, so column 0 has to become current first.
        table->setCurrentCell(row, 0);
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        // Sent, not posted: the event lives on the stack and must be handled before this returns.
        QCoreApplication::sendEvent(table, &space);
        return true;
    }
    return false;
}
