#pragma once

#include "platform/core/DateTime.h"
#include "testsupport/Languages.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace testsupport {

// The box a refused erase after a read shows in English: the logs the read did not save, then
// those already on the service, each kind in a paragraph of its own under its sentence, by their
// starts as the reader window showed them, one a line.
inline QString logsKeptText(const QStringList& notSaved, const QStringList& onService) {
    QString text = englishText("form_hartwatch_reader_erase_kept");
    const auto paragraph = [&text](const char* id, const QStringList& starts) {
        if (starts.isEmpty())
            return;
        QString list;
        for (const QString& start : starts)
            list += u'\n' + start;
        text += QStringLiteral("\n\n") + englishText(id).replace(QStringLiteral("%s"), list);
    };
    paragraph("form_hartwatch_reader_erase_kept_not_saved", notSaved);
    paragraph("form_hartwatch_reader_erase_kept_on_service", onService);
    return text;
}

// The starts as the reader window shows them.
inline QStringList shownStartTexts(const std::vector<TDateTime>& starts) {
    QStringList shown;
    for (const TDateTime& start : starts)
        shown << start.toDisplayText();
    return shown;
}

inline QString logsKeptText(const std::vector<TDateTime>& notSaved, const std::vector<TDateTime>& onService) {
    return logsKeptText(shownStartTexts(notSaved), shownStartTexts(onService));
}

// The same box when every log kept was not saved.
inline QString logsNotStoredText(const QStringList& starts) {
    return logsKeptText(starts, {});
}

inline QString logsNotStoredText(const std::vector<TDateTime>& starts) {
    return logsKeptText(starts, {});
}

// The same box when every log kept is already on the service.
inline QString logsOnServiceText(const QStringList& starts) {
    return logsKeptText({}, starts);
}

inline QString logsOnServiceText(const std::vector<TDateTime>& starts) {
    return logsKeptText({}, starts);
}

// The sentence in English that heads the logs not saved, without the list.
inline QString notSavedSentence() {
    return englishText("form_hartwatch_reader_erase_kept_not_saved").remove(QStringLiteral("%s"));
}

} // namespace testsupport
