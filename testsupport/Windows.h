#pragma once

#include <QString>

class QWidget;

namespace testsupport {

// Saves a picture of the window, shown and on the (offscreen) screen, under the title bar the window
// system would draw for it (see TextFit.h), as <name>-<language>.png in
// the build tree's screenshots folder, for reviewers; fails the test when it cannot.
void saveScreenshot(QWidget& window, const QString& name, const char* language = "en");

// Closes a shown window as its title-bar button does.
void pressCloseBox(QWidget& window);

} // namespace testsupport
