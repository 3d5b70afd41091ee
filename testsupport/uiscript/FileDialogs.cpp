#include "testsupport/uiscript/FileDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QStringList>

// The names go into the dialog's name box as typed there: selectFile() leaves the box as it is
// while it has the focus.
bool answerFileDialog(const QString& paths) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        auto* nameBox = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!nameBox || !dialog->isVisible())
            continue;
        const QStringList files = paths.split(u'|');
        if (files.size() == 1) {
            nameBox->setText(files.front());
        } else {
            dialog->setDirectory(QFileInfo(files.front()).absolutePath());
            QStringList quoted;
            for (const QString& file : files)
                quoted << u'"' + QFileInfo(file).fileName() + u'"';
            nameBox->setText(quoted.join(u' '));
        }
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        return true;
    }
    return false;
}
