#include "shell/common/FileNames.h"

#include <QStringList>
#include <algorithm>

namespace filenames {

namespace {

const QString forbiddenCharacters = QStringLiteral("\"*/:<>?\\|");

bool isOnlyDots(const QString& name) {
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c == u'.'; });
}

bool isDeviceDigit(QChar c) {
    // Windows takes the superscript digits one to three for device numbers too.
    return (c >= u'0' && c <= u'9') || c == u'\u00b9' || c == u'\u00b2' || c == u'\u00b3';
}

// Windows reads a device name before the first dot, trailing blanks ignored: "nul .txt" is NUL.
bool isDeviceName(const QString& name) {
    QString base = name.left(name.indexOf(u'.'));
    while (base.endsWith(u' '))
        base.chop(1);
    base = base.toUpper();
    static const QStringList devices{QStringLiteral("CON"),    QStringLiteral("PRN"),
                                     QStringLiteral("AUX"),    QStringLiteral("NUL"),
                                     QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (devices.contains(base))
        return true;
    return base.size() == 4 &&
           (base.startsWith(QStringLiteral("COM")) || base.startsWith(QStringLiteral("LPT"))) &&
           isDeviceDigit(base[3]);
}

} // namespace

bool isForbiddenCharacter(QChar c) {
    return c.unicode() < 32 || forbiddenCharacters.contains(c);
}

NameFault faultOf(const QString& name) {
    if (name.isEmpty())
        return NameFault::Empty;
    if (isOnlyDots(name))
        return NameFault::OnlyDots;
    if (std::any_of(name.begin(), name.end(),
                    [](QChar c) { return isForbiddenCharacter(c) || c.category() == QChar::Other_Control; }))
        return NameFault::ForbiddenCharacter;
    if (name.endsWith(u'.') || name.endsWith(u' '))
        return NameFault::EndsInDotOrBlank;
    if (isDeviceName(name))
        return NameFault::DeviceName;
    return NameFault::None;
}

NameFault faultOfPrefix(const QString& prefix) {
    if (prefix.isEmpty())
        return NameFault::Empty;
    if (isOnlyDots(prefix))
        return NameFault::OnlyDots;
    // A file's name goes on after the prefix, so its end is never the name's end.
    return faultOf(prefix + u'_');
}

} // namespace filenames
