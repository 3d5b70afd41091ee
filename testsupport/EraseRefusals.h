#pragma once

#include "platform/core/DateTime.h"
#include "testsupport/Languages.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace testsupport {

// The box a refused erase after a read shows in English: the logs the read did not store, by
// their starts as the reader window showed them, one a line.
inline QString logsNotStoredText(const QStringList& shownStarts) {
    QString list;
    for (const QString& start : shownStarts)
        list += u'\n' + start;
    return englishText("form_hartwatch_reader_erase_kept").replace(QStringLiteral("%s"), list);
}

inline QString logsNotStoredText(const std::vector<TDateTime>& starts) {
    QStringList shown;
    for (const TDateTime& start : starts)
        shown << start.toDisplayText();
    return logsNotStoredText(shown);
}

} // namespace testsupport
