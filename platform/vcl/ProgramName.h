#pragma once

#include <QString>

namespace vcl {

// The desktop program's name, as the application and display name. On X11 and Wayland Qt shows it
// in each window's title bar after the window's own title, joined by " — ", unless the title
// already ends with it.
inline QString programName() {
    return QStringLiteral("Havelmoor Zeredira");
}

// A window's title as its title bar shows it in the program.
inline QString titleBarText(const QString& title) {
    if (title.endsWith(programName()))
        return title;
    return title.isEmpty() ? programName() : title + QStringLiteral(" \u2014 ") + programName();
}

} // namespace vcl
