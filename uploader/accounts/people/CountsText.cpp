/*
 * Copies the text piece by piece, putting the next number in place of each placeholder found.
 */
#include "accounts/people/CountsText.h"

QString textWithCounts(const QString& text, std::initializer_list<int> counts) {
    static const QString placeholder = QStringLiteral("%d");
    QString result;
    qsizetype from = 0;
    for (int count : counts) {
        const qsizetype at = text.indexOf(placeholder, from);
        if (at < 0)
            break;
        result += QStringView(text).mid(from, at - from);
        result += QString::number(count);
        from = at + placeholder.size();
    }
    // The rest is copied unchanged: "%d of %d" with only 3 becomes "3 of %d".
    result += QStringView(text).mid(from);
    return result;
}
