#include "testsupport/uiscript/FileDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

bool answerFileDialog(const QString& paths) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        if (!dialog || !dialog->isVisible())
            continue;
        const QStringList files = paths.split(u'|');
        if (files.size() == 1) {
            dialog->selectFile(files.front());
        } else {
            dialog->setDirectory(QFileInfo(files.front()).absolutePath());
            QStringList quoted;
            for (const QString& file : files)
                quoted << u'"' + QFileInfo(file).fileName() + u'"';
            dialog->selectFile(quoted.join(u' '));
        }
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        return true;
    }
    return false;
}
