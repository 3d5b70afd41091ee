#pragma once

#include <QChar>
#include <QString>

// Rules for numbers that users type or that the options store keeps as text.
// "Locale" is the program's default QLocale: its decimal mark decides how floats are written.
namespace numbertext {

bool isDigit(QChar c);

// Not empty; an optional leading "-", then one or more digits and nothing else.
bool isInteger(const QString& text);

QChar localeDecimalMark();

// 1-based position of the decimal mark: the locale's mark, else the first ",", else the first ".";
// 0 when the text has none.
int findDecimalSeparator(const QString& text);

// A copy with the character at findDecimalSeparator() replaced by mark.
QString replaceDecimalSeparator(const QString& text, QChar mark);

// Integer parts on both sides of the (normalised) decimal mark, or a whole integer.
bool isDecimal(const QString& text);

// An integer gets the locale's mark and "0" appended, another decimal text is kept, anything else
// gives an empty text.
QString toDecimalText(const QString& text);

// The shortest float text that reads back exactly, with the locale's decimal mark, ASCII digits and
// minus sign, no group separators and no exponent.
QString floatToText(double value);

// Reads a float written with the locale's decimal mark; ok is false when the text does not convert.
double textToFloat(const QString& text, bool* ok);

} // namespace numbertext
