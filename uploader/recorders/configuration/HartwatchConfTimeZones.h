#pragma once

#include "platform/core/TimeZoneCatalog.h"

#include <QString>
#include <functional>
#include <vector>

// The time zone of a first-generation recorder is a text of a sign and four digits, "+0530" for
// UTC+05:30. The settings window offers the catalogue's zones by display text; these lookups turn
// one into the other, walking the catalogue in its own order (the first zone with a matching bias
// wins when several share it).
//
// A failed lookup names the step it reached, for the message's error code:
//   1  reading the catalogue
//   2  reading the recorder's text (not a sign and four digits)
class HartwatchConfTimeZones {
public:
    using Catalogue = std::function<std::vector<TimeZoneEntry>()>;

    static inline const QString fallbackText = QStringLiteral("+0200");

    enum class Step { None = 0, ReadCatalogue = 1, ReadRecorderText = 2 };

    struct TextLookup {
        QString text;
        bool fellBack = false; // the fallback zone was used: nothing chosen, unknown, or a failure
        Step failedStep = Step::None;
    };

    struct DisplayLookup {
        QString displayText; // empty: select nothing
        Step failedStep = Step::None;
    };

    // The program's catalogue by default.
    explicit HartwatchConfTimeZones(Catalogue catalogue = {});

    // The recorder text of the zone shown as displayText; the fallback when the text is empty or
    // no zone has it.
    TextLookup textForDisplay(const QString& displayText) const;
    // The display text of the first zone whose bias the recorder text names.
    DisplayLookup displayForText(const QString& recorderText) const;

    // '+' for a zone east of UTC (negative bias), '-' otherwise, then hours and minutes.
    static QString textForBias(int standardBias);

private:
    Catalogue catalogue_;
};
