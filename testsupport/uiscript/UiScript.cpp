/*
 * Runs a list of steps against the program's own windows from a timer. Each tick first reports
 * windows that have become visible, then tries the front step once; a step that is not taken stays
 * in front and is tried again at the next tick. A step goes first to the kinds registered by other
 * files, then to the built-in words and prefixes, and what is left is read as a button's path.
 */
#include "testsupport/uiscript/UiScript.h"

#include "testsupport/uiscript/FileDialogs.h"
#include "testsupport/uiscript/GridTicks.h"
#include "testsupport/uiscript/Report.h"
#include "testsupport/uiscript/ShownTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoopLocker>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int tickMs = 50;

// The list is a local static, built on first use, because other files add their kinds during
// static initialisation, when a global here might not exist yet.
std::vector<std::pair<QString, UiScript::StepKind>>& stepKinds() {
    static std::vector<std::pair<QString, UiScript::StepKind>> kinds;
    return kinds;
}

} // namespace

bool UiScript::addStepKind(const QString& prefix, StepKind kind) {
    stepKinds().emplace_back(prefix, std::move(kind));
    return true;
}

QWidget* UiScript::visibleWindow(const QString& name) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->objectName() == name)
            return window;
    }
    return nullptr;
}

bool UiScript::takesInput(const QWidget& window) {
    const QWidget* modal = QApplication::activeModalWidget();
    // A modal window blocks the others but still takes input itself.
    return !modal || modal == &window;
}

UiScript::UiScript(QStringList steps, QObject* parent) : QObject(parent), steps_(std::move(steps)) {
    connect(&timer_, &QTimer::timeout, this, &UiScript::tick);
    timer_.start(tickMs);
}

void UiScript::tick() {
    reportShownWindows();
    if (!steps_.isEmpty() && take(steps_.front())) {
        // Written after the step has run, so lines the step itself reports synchronously come
        // before its "took" line.
        reportLine("took", steps_.front());
        steps_.removeFirst();
    }
}

void UiScript::reportShownWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const QString name = window->objectName();
        if (name.isEmpty())
            continue;
        if (!window->isVisible()) {
            // Forgetting a hidden window makes its next showing count as new and be reported
            // again.
            shown_.remove(name);
        } else if (!shown_.contains(name)) {
            shown_.insert(name);
            reportLine("shown", name);
        }
    }
}

// The click is posted, so a modal window it opens runs its loop outside this tick.
bool UiScript::take(const QString& step) {
    // The first registered prefix that matches decides alone: when its kind returns false, neither
    // later kinds nor the built-in steps are tried.
    for (const auto& [prefix, kind] : stepKinds()) {
        if (step.startsWith(prefix))
            return kind(step.mid(prefix.size()));
    }
    if (step == QLatin1String("hang-at-end")) {
        // Taken at once; the endless wait begins only when aboutToQuit is emitted.
        connect(qApp, &QCoreApplication::aboutToQuit, [] {
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        });
        return true;
    }
    // What Qt's own workers do when they finish: the last event-loop lock goes.
    if (step == QLatin1String("release-event-loop-lock")) {
        const QEventLoopLocker lock;
        return true;
    }
    if (step.startsWith(QStringLiteral("close:"))) {
        QWidget* window = visibleWindow(step.mid(6));
        // A widget has no window handle until its native window has been created.
        if (!window || !window->windowHandle())
            return false;
        QCloseEvent event;
        // The event goes to the QWindow, where a close from the platform arrives too, rather than
        // straight to the widget.
        QCoreApplication::sendEvent(window->windowHandle(), &event);
        return true;
    }
    if (step.startsWith(QStringLiteral("file:")))
        return answerFileDialog(step.mid(5));
    if (step.startsWith(QStringLiteral("text:")))
        return showsText(step.mid(5));
    if (step.startsWith(QStringLiteral("tick:")))
        return tickGridRow(step.mid(5));
    if (step.startsWith(QStringLiteral("quit:"))) {
        if (!visibleWindow(step.mid(5)))
            return false;
        // A posted event belongs to Qt's queue, which deletes it after delivery, so it must be on
        // the heap.
        QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
        return true;
    }
    // "Main/Open" gives window "Main" and button "Open".
    const QString windowName = step.section(u'/', 0, 0);
    QWidget* window = visibleWindow(windowName);
    if (!window)
        return false;
    if (!takesInput(*window))
        return false;
    auto* button = window->findChild<QAbstractButton*>(step.section(u'/', 1));
    if (!button || !button->isVisible() || !button->isEnabled())
        return false;
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    return true;
}
