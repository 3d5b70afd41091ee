// The step
//   answer:Button=text   is taken at once; the next message box whose message holds the text is
//                        answered with its button of that caption (without '&'), and the script
//                        writes "ui-script: answered <Button> <text>".
// Give it before the step that leads to the box: the box is answered as it is shown. The answer
// is clicked before MessageBoxes closes the box as its close box would, since this filter, being
// installed later, sees the box's show first and both act through queued calls.
#include "testsupport/uiscript/MessageBoxes.h"
#include "testsupport/uiscript/Report.h"
#include "testsupport/uiscript/UiScript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>
#include <utility>

namespace {

class BoxAnswer : public QObject {
public:
    BoxAnswer(QString button, QString text)
        : QObject(qApp), button_(std::move(button)), text_(std::move(text)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        QWidget* box = shownMessageBox(watched, event);
        if (!box || !messageOf(*box).contains(text_))
            return false;
        for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
            if (button->isVisibleTo(box) && button->text().remove(u'&') == button_) {
                qApp->removeEventFilter(this);
                QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
                reportLine("answered", button_ + u' ' + text_);
                deleteLater();
                return false;
            }
        }
        return false;
    }

private:
    QString button_;
    QString text_;
};

bool armAnswer(const QString& argument) {
    const qsizetype separator = argument.indexOf(u'=');
    if (separator <= 0)
        return false;
    new BoxAnswer(argument.left(separator), argument.mid(separator + 1));
    return true;
}

[[maybe_unused]] const bool added = UiScript::addStepKind(QStringLiteral("answer:"), armAnswer);

} // namespace
