#include "testsupport/Windows.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace testsupport {

void saveScreenshot(QWidget& window, const QString& name, const char* language) {
    const QDir folder(QStringLiteral(ZEREDIRA_SCREENSHOT_DIR));
    ASSERT_TRUE(folder.mkpath(QStringLiteral("."))) << folder.path().toStdString();
    if (!window.isVisible())
        window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << name.toStdString();
    const QString path = folder.filePath(name + u'-' + QLatin1String(language) + QStringLiteral(".png"));
    ASSERT_TRUE(window.grab().save(path)) << path.toStdString();
    EXPECT_EQ(QImage(path).size(), window.size()) << path.toStdString();
}

void pressCloseBox(QWidget& window) {
    QCloseEvent event;
    QCoreApplication::sendEvent(window.windowHandle(), &event);
}

EventWatch::EventWatch(QObject& watched, QEvent::Type type, std::function<void()> action)
    : type_(type), action_(std::move(action)) {
    watched.installEventFilter(this);
}

bool EventWatch::eventFilter(QObject*, QEvent* event) {
    if (event->type() == type_)
        action_();
    return false;
}

} // namespace testsupport
