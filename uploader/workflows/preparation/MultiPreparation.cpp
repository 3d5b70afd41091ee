/*
 * Decides whether a preparation of several recorders can start and which item is next, and words
 * an item's assessment column.
 */
#include "workflows/preparation/MultiPreparation.h"

#include "shell/common/TextWithValue.h"
#include "shell/texts/TLocalizationHandler.h"

void PrepareItem::clearChoice() {
    selected = 0;
    assessmentId = 0;
    measurementsFrom = defaultMeasurementsFrom();
    personName.clear();
    groupName.clear();
    prepared = false;
}

// Duplicates are looked for first, and items already prepared count too: two selected items with
// assessment 7 block the start even if one is done.
MultiStart checkMultiStart(const std::vector<PrepareItem>& items) {
    for (std::size_t i = 0; i < items.size(); ++i)
        for (std::size_t j = i + 1; j < items.size(); ++j)
            if (items[i].selected && items[j].selected && items[i].assessmentId == items[j].assessmentId)
                return MultiStart::DuplicateAssessment;
    return nextItemToPrepare(items, 0) ? MultiStart::Start : MultiStart::NothingToPrepare;
}

// The search includes from itself, and a from past the end yields nullopt.
std::optional<std::size_t> nextItemToPrepare(const std::vector<PrepareItem>& items, std::size_t from) {
    for (std::size_t i = from; i < items.size(); ++i)
        if (items[i].selected && !items[i].prepared)
            return i;
    return std::nullopt;
}

QString assessmentColumnText(const PrepareItem& item) {
    // A group name takes precedence over the measurement date.
    if (!item.groupName.isEmpty())
        return textWithValue(localizedText("form_multi_prepare_text9"), item.groupName);
    return textWithValue(localizedText("form_multi_prepare_text4"),
                         item.measurementsFrom.toDisplayDateText());
}
