#pragma once

#include <QEvent>
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace testsupport {

// Saves a picture of the window, shown and on the (offscreen) screen, under the title bar the window
// system would draw for it (see TextFit.h), as <name>-<language>.png in
// the build tree's screenshots folder, for reviewers; fails the test when it cannot.
void saveScreenshot(QWidget& window, const QString& name, const char* language = "en");

// Closes a shown window as its title-bar button does.
void pressCloseBox(QWidget& window);

// Runs the action each time the watched object receives an event of the type, before the object
// handles it.
class EventWatch : public QObject {
public:
    EventWatch(QObject& watched, QEvent::Type type, std::function<void()> action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QEvent::Type type_;
    std::function<void()> action_;
};

} // namespace testsupport
