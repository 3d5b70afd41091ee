#pragma once

#include <QString>

// How a name from the service or the keyboard becomes a file or folder name. One rule for both
// systems, Windows' being the stricter: a name Windows would change (a trailing dot or blank), take
// for a device (CON, NUL, COM1...) or for a stream (a colon) is refused, so that it can never
// land in another name's file or folder, nor outside the folder it is meant for, on either system.
namespace filenames {

enum class NameFault {
    None,
    Empty,
    OnlyDots,           // "." and "..": the folder itself or its parent
    ForbiddenCharacter, // a control character (C0 or C1) or one of " * / : < > ? \ |
    EndsInDotOrBlank,   // Windows drops them: "Aho." names the file "Aho"
    DeviceName,         // CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$, with any extension
};

// The fault of a whole file or folder name; None when it may be used as it is.
NameFault faultOf(const QString& name);

// The fault of the start of file names that go on with more text ("prefix_..."), as the offline
// save's typed prefix: empty and only dots are refused too.
NameFault faultOfPrefix(const QString& prefix);

// A control character or one of the nine characters no file name can hold on Windows.
bool isForbiddenCharacter(QChar c);

} // namespace filenames
