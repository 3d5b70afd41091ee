#pragma once

#include "platform/core/DateTime.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

struct NewHartwatchMultiInfo;

// Device preparation: one HW2 recorder of a multi-device preparation and the assessment chosen
// for it, with the rules the window follows.
struct PrepareItem {
    NewHartwatchMultiInfo* info = nullptr; // the reader's record; its serial names the recorder
    int selected = 0;                      // 1 when an assessment is assigned
    std::int64_t assessmentId = 0;
    TDateTime measurementsFrom = defaultMeasurementsFrom();
    QString personName;
    QString groupName; // empty for a person
    bool prepared = false;

    static TDateTime defaultMeasurementsFrom() { return TDateTime::encode(2008, 1, 1); }
    // Back to no assessment.
    void clearChoice();
};

enum class MultiStart {
    DuplicateAssessment, // two recorders for one assessment
    NothingToPrepare,    // no chosen recorder left unprepared
    Start,
};
MultiStart checkMultiStart(const std::vector<PrepareItem>& items);

// The first chosen, unprepared item from `from` on, in the reader's order.
std::optional<std::size_t> nextItemToPrepare(const std::vector<PrepareItem>& items, std::size_t from);

// The assessment column of a chosen item: its group, else the assessment's start date.
QString assessmentColumnText(const PrepareItem& item);
