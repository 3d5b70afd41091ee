/*
 * Works on a copy, because QString::replace changes the string it is called on.
 */
#include "shell/common/TextWithValue.h"

QString textWithValue(const QString& text, const QString& value) {
    QString result = text;
    return result.replace(QLatin1String("%s"), value);
}
