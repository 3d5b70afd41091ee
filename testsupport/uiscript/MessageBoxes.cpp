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

MessageBoxes::MessageBoxes(Mode mode, QObject* parent) : QObject(parent), mode_(mode) {
    qApp->installEventFilter(this);
}

bool MessageBoxes::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto* box = static_cast<QWidget*>(watched);
    if (!box->isWindow() || box->objectName() != messageBoxName)
        return false;
    const auto* message = box->findChild<QPlainTextEdit*>();
    const QString lines = message ? message->toPlainText().replace(u'\n', u' ') : QString();
    reportRawLine(u'[' + box->windowTitle() + QStringLiteral("] ") + lines);
    if (mode_ == Mode::Answer) {
        // Once its modal loop runs.
        QTimer::singleShot(0, box, [target = QPointer<QWidget>(box)] {
            if (target)
                target->close();
        });
    }
    return false;
}
