/*
 * Filters the application's events for the Show event of a message box, known by its object name.
 * The box's title and message are reported first, and in Answer mode its closing is then queued.
 * The two free functions let other event filters recognise and read the same boxes.
 */
#include "testsupport/uiscript/MessageBoxes.h"

#include "testsupport/uiscript/Report.h"

#include <QApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// The program's one message box class names its windows so.
const QString messageBoxName = QStringLiteral("FormHVMDialog");

} // namespace

QWidget* shownMessageBox(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return nullptr;
    // The isWidgetType() check above is what makes this unchecked cast valid.
    auto* box = static_cast<QWidget*>(watched);
    return box->isWindow() && box->objectName() == messageBoxName ? box : nullptr;
}

QString messageOf(const QWidget& box) {
    const auto* message = box.findChild<QPlainTextEdit*>();
    return message ? message->toPlainText().replace(u'\n', u' ') : QString();
}

MessageBoxes::MessageBoxes(Mode mode, QObject* parent) : QObject(parent), mode_(mode) {
    qApp->installEventFilter(this);
}

bool MessageBoxes::eventFilter(QObject* watched, QEvent* event) {
    QWidget* box = shownMessageBox(watched, event);
    if (!box)
        return false;
    reportRawLine(u'[' + box->windowTitle() + QStringLiteral("] ") + messageOf(*box));
    if (mode_ == Mode::Answer) {
        // Once its modal loop runs.
        QTimer::singleShot(0, box, [target = QPointer<QWidget>(box)] {
            if (target)
                target->close();
        });
    }
    // Returning false lets the show event go on to the box.
    return false;
}
