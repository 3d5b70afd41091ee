/*
 * Converts between Qt strings and the fixed-size 8-bit text fields of recorders, and tests whether
 * a text survives that unchanged.
 */
#include "recorders/RecorderText.h"

#include <cstring>

std::string toRecorderText(const QString& text, int maxChars) {
    return text.left(maxChars).toLatin1().toStdString();
}

QString fromRecorderText(const char* bytes, std::size_t maxBytes) {
    // The bounded length lets a field that is completely filled do without a NUL.
    return QString::fromLatin1(bytes, qsizetype(strnlen(bytes, maxBytes)));
}

bool isRecorderText(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() > 0xFF || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}
