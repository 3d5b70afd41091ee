#pragma once

#include <QString>
#include <ostream>

// Texts in Google Test's failure messages as text rather than bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
