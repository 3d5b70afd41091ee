/*
 * Translates between a zone's display text and the signed four-digit text of a recorder, with the
 * bias in minutes as the link. Both lookups fetch the catalogue anew and stop at the first match;
 * a standard exception from the fetch becomes a failed step and does not reach the caller.
 */
#include "recorders/configuration/HartwatchConfTimeZones.h"

#include <QtGlobal>
#include <cstdlib>
#include <exception>
#include <optional>

namespace {

// The bias a recorder text names: "+hhmm" is east of UTC, so its bias is negative.
std::optional<int> biasOfText(const QString& text) {
    if (text.size() != 5 || (text[0] != u'+' && text[0] != u'-'))
        return std::nullopt;
    for (int i = 1; i < 5; ++i) {
        // isDigit also accepts digits of other scripts; the second test leaves only the ASCII
        // ones.
        if (!text[i].isDigit() || text[i].unicode() > 0x7f)
            return std::nullopt;
    }
    // "+0530" gives 5 * 60 + 30 = 330, returned as -330.
    const int minutes = text.mid(1, 2).toInt() * 60 + text.mid(3, 2).toInt();
    return text[0] == u'+' ? -minutes : minutes;
}

} // namespace

HartwatchConfTimeZones::HartwatchConfTimeZones(Catalogue catalogue) : catalogue_(std::move(catalogue)) {
    // Calling an empty std::function throws, which the lookups would report as a catalogue
    // failure.
    if (!catalogue_)
        catalogue_ = [] { return timezonecatalog::zones(); };
}

QString HartwatchConfTimeZones::textForBias(int standardBias) {
    // Sign and size are split before dividing: -330 gives '+', 5 and 30, so "+0530".
    const int magnitude = std::abs(standardBias);
    return QStringLiteral("%1%2%3")
        .arg(QChar(standardBias < 0 ? u'+' : u'-'))
        .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

HartwatchConfTimeZones::TextLookup HartwatchConfTimeZones::textForDisplay(const QString& displayText) const {
    TextLookup lookup{fallbackText, true, Step::None};
    if (displayText.isEmpty())
        return lookup;
    std::vector<TimeZoneEntry> zones;
    try {
        zones = catalogue_();
    } catch (const std::exception&) {
        lookup.failedStep = Step::ReadCatalogue;
        return lookup;
    }
    for (const TimeZoneEntry& zone : zones) {
        if (zone.displayText == displayText)
            return {textForBias(zone.standardBias), false, Step::None};
    }
    return lookup;
}

HartwatchConfTimeZones::DisplayLookup
HartwatchConfTimeZones::displayForText(const QString& recorderText) const {
    if (recorderText.isEmpty())
        return {};
    std::vector<TimeZoneEntry> zones;
    try {
        zones = catalogue_();
    } catch (const std::exception&) {
        return {QString(), Step::ReadCatalogue};
    }
    // Parsed after the catalogue is read, so ReadCatalogue is reported when both would fail.
    const std::optional<int> bias = biasOfText(recorderText);
    if (!bias)
        return {QString(), Step::ReadRecorderText};
    for (const TimeZoneEntry& zone : zones) {
        if (zone.standardBias == *bias)
            return {zone.displayText, Step::None};
    }
    return {};
}
