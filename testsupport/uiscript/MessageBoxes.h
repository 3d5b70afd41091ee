#pragma once

#include <QObject>
#include <QString>

class QEvent;
class QWidget;

// The program's message box that the event shows, or null.
QWidget* shownMessageBox(QObject* watched, QEvent* event);
// The box's message, its lines joined by spaces.
QString messageOf(const QWidget& box);

// Writes every message box the program shows to standard error as "[<title>] <lines>", and, when
// told to answer them, closes each at once as its close box would: the box gives its preset.
class MessageBoxes : public QObject {
    Q_OBJECT

public:
    enum class Mode { Report, Answer };

    explicit MessageBoxes(Mode mode, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Mode mode_;
};
