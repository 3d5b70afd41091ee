/*
 * Checks and converts number texts around one decimal mark, that of the default locale, which is
 * looked up on each call and so follows a change of locale. The checks first bring a text's
 * separator to that mark and then test the digits on both sides. Writing formats in the C locale
 * and swaps the mark in last.
 */
#include "shell/common/NumberText.h"

#include <QLocale>
#include <cmath>

namespace numbertext {

namespace {
QLocale plainLocale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}
} // namespace

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isInteger(const QString& text) {
    // For a lone "-" both start and size are 1, so it is refused just like an empty text.
    qsizetype start = text.startsWith(u'-') ? 1 : 0;
    if (text.size() <= start)
        return false;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return false;
    }
    return true;
}

QChar localeDecimalMark() {
    const QString mark = QLocale().decimalPoint();
    return mark.isEmpty() ? QChar(u'.') : mark.front();
}

int findDecimalSeparator(const QString& text) {
    // Order matters: with a comma as the locale's mark, "1.234,5" gives 6, the comma, although a
    // dot comes first.
    for (QChar candidate : {localeDecimalMark(), QChar(u','), QChar(u'.')}) {
        const qsizetype at = text.indexOf(candidate);
        if (at >= 0)
            return int(at) + 1;
    }
    return 0;
}

QString replaceDecimalSeparator(const QString& text, QChar mark) {
    const int position = findDecimalSeparator(text);
    if (position == 0)
        return text;
    QString copy = text;
    copy[position - 1] = mark;
    return copy;
}

bool isDecimal(const QString& text) {
    const QChar mark = localeDecimalMark();
    const QString normalised = replaceDecimalSeparator(text, mark);
    const qsizetype at = normalised.indexOf(mark);
    if (at < 0)
        return isInteger(normalised);
    // Each side needs a digit, so "5." and ".5" are no decimals.
    return isInteger(normalised.left(at)) && isInteger(normalised.mid(at + 1));
}

QString toDecimalText(const QString& text) {
    if (isInteger(text))
        return text + localeDecimalMark() + u'0';
    if (isDecimal(text))
        return text;
    return {};
}

QString floatToText(double value) {
    // Shortest text that reads back exactly; ASCII only but for the locale's decimal mark (some locales
    // write a Unicode minus sign), and plain decimal form where the general form would need an exponent.
    const QLocale c = QLocale::c();
    QString text = c.toString(value, 'g', QLocale::FloatingPointShortest);
    // 0.00001 comes out as "1e-05" in the general form and is written again as "0.00001".
    if (std::isfinite(value) && text.contains(u'e'))
        text = c.toString(value, 'f', QLocale::FloatingPointShortest);
    return text.replace(u'.', localeDecimalMark());
}

double textToFloat(const QString& text, bool* ok) {
    return plainLocale().toDouble(text, ok);
}

} // namespace numbertext
