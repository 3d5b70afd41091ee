#include "platform/core/TimeZoneCatalog.h"
#include "platform/vcl/Prompts.h"
#include "platform/vcl/StringGrid.h"
#include "shell/common/TCommon.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QSignalBlocker>
#include <exception>

// Leaves the header row and one empty data row: no grouping, check boxes, cell buttons, texts
// or owned objects below the header, nothing selected.
void TCommon::clearGrid(vcl::StringGrid* grid) {
    if (!grid)
        return;
    grid->ungroup();
    // The rows past the first go with everything they hold; emptying them cell by cell first
    // would cost a change notice per cell on long lists.
    grid->setRowCount(2);
    const int row = 1;
    for (int col = 0; col < grid->colCount(); ++col) {
        grid->removeCheckBox(col, row);
        grid->removeButton(col, row);
        grid->setCell(col, row, QString());
        grid->deleteObject(col, row);
    }
    grid->deleteRowObject(row);
    grid->unselectRows();
}

void TCommon::uncheckGridCheckBoxes(vcl::StringGrid* grid) {
    if (!grid)
        return;
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int col = 0; col < grid->colCount(); ++col)
            if (grid->hasCheckBox(col, row))
                grid->setChecked(col, row, false);
}

// The items' data (their objects) go with the items; the box raises no events meanwhile.
void TCommon::clearComboBox(QComboBox* box) {
    if (!box)
        return;
    const QSignalBlocker quiet(box);
    box->clear();
}

// Lists the display texts of the time zones and selects this computer's zone (nothing when it
// is not listed). Any failure gives false, with the items added so far left in place.
bool TCommon::fillTimeZoneComboBox(QComboBox* box) {
    if (!box)
        return false;
    clearComboBox(box);
    const QSignalBlocker quiet(box);
    try {
        for (const TimeZoneEntry& zone : timezonecatalog::zones())
            box->addItem(zone.displayText, zone.windowsId);
        box->setCurrentIndex(-1);
        const auto current = timezonecatalog::findByWindowsId(timezonecatalog::systemZone().windowsId);
        if (current)
            box->setCurrentIndex(box->findText(current->displayText));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TCommon::setControlsEnabled(QWidget* control, bool enabled) {
    if (!control)
        return;
    control->setEnabled(enabled);
    for (QWidget* child : control->findChildren<QWidget*>())
        child->setEnabled(enabled);
}

// The folder dialog starts at the given folder (else the current one); Cancel empties the
// folder. Its title is in the interface language (see QtDialogTexts). The process's current directory is left
// alone.
void TCommon::browseForFolder(QString& folder, QWidget* owner) {
    const QString start = !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::currentPath();
    folder =
        vcl::chooseFolderDialog({owner, QCoreApplication::translate("TCommon", "Browse for folder"), start});
}
