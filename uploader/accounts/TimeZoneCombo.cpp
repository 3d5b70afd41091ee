/*
 * Fills a combo box with readable zone texts while the item data keeps the id, which is what
 * selectedTimeZoneId reads back.
 */
#include "accounts/TimeZoneCombo.h"

#include "platform/core/TimeZoneCatalog.h"

#include <QComboBox>

void fillTimeZoneCombo(QComboBox& box, const std::vector<QString>& zoneIds, int selected) {
    box.clear();
    for (const QString& id : zoneIds) {
        const auto entry = timezonecatalog::findByWindowsId(id.toUtf8());
        box.addItem(entry ? entry->displayText : id, id);
    }
    // findData returns -1 for an unlisted system zone, which leaves nothing selected.
    if (selected < 0)
        selected = box.findData(QString::fromUtf8(timezonecatalog::systemZone().windowsId));
    box.setCurrentIndex(selected);
}

QString selectedTimeZoneId(const QComboBox& box) {
    return box.currentIndex() < 0 ? QString() : box.currentData().toString();
}
