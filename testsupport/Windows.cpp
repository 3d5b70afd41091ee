/*
 * Shows, grabs and closes widgets for tests and watches their events. A picture is composed by
 * hand: the grabbed contents go below a title bar drawn with the text, font and measures from
 * titleBarOf, since a grab holds only the widget itself. Failures are reported through the test
 * framework's macros rather than returned.
 */
#include "testsupport/Windows.h"

#include "testsupport/TextFit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace testsupport {

void saveScreenshot(QWidget& window, const QString& name, const char* language) {
    const QDir folder(QStringLiteral(ZEREDIRA_SCREENSHOT_DIR));
    // A failed ASSERT leaves only this function; the calling test runs on with the failure
    // recorded.
    ASSERT_TRUE(folder.mkpath(QStringLiteral("."))) << folder.path().toStdString();
    if (!window.isVisible())
        window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << name.toStdString();
    const QString path = folder.filePath(name + u'-' + QLatin1String(language) + QStringLiteral(".png"));
    const QPixmap contents = window.grab();
    const bool titled = window.isWindow() && !window.windowTitle().isEmpty();
    // Without a title the bar keeps height 0, so the contents start at the top edge.
    const TitleBar bar = titled ? titleBarOf(window) : TitleBar{};
    QPixmap shot(contents.width(), contents.height() + bar.height);
    shot.fill(window.palette().color(QPalette::Window));
    QPainter painter(&shot);
    if (titled) {
        // The title bar as the window system draws it: the text (cut in the middle when it does not
        // fit) after the icon's place, the three buttons' places on the right.
        painter.fillRect(0, 0, shot.width(), bar.height, window.palette().color(QPalette::Dark));
        painter.setPen(window.palette().color(QPalette::BrightText));
        painter.setFont(bar.font);
        painter.drawText(QRect(bar.height, 0, bar.textRoom, bar.height), Qt::AlignLeft | Qt::AlignVCenter,
                         bar.shownText);
    }
    painter.drawPixmap(0, bar.height, contents);
    painter.end();
    ASSERT_TRUE(shot.save(path)) << path.toStdString();
    // Reads the file back: a window of 400 by 300 under a bar 30 high must give 400 by 330.
    EXPECT_EQ(QImage(path).size(), window.size() + QSize(0, bar.height)) << path.toStdString();
}

void expectNoClippedText(const QWidget& window, const QString& context) {
    const QStringList clipped = clippedTexts(window);
    EXPECT_TRUE(clipped.isEmpty()) << context.toStdString() << ":\n  "
                                   << clipped.join(QStringLiteral("\n  ")).toStdString();
}

void pressCloseBox(QWidget& window) {
    QCloseEvent event;
    // The handle exists only once the window's native window was made, so the window must have
    // been shown before.
    QCoreApplication::sendEvent(window.windowHandle(), &event);
}

EventWatch::EventWatch(QObject& watched, QEvent::Type type, std::function<void()> action)
    : type_(type), action_(std::move(action)) {
    watched.installEventFilter(this);
}

bool EventWatch::eventFilter(QObject*, QEvent* event) {
    if (event->type() == type_)
        action_();
    // False passes the event on, so the watched object still handles it.
    return false;
}

} // namespace testsupport
