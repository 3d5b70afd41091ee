#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

// Drives the windows of the real program from inside its process, for the tests that start the
// program binary. Loaded as a Qt generic plugin (see UiScriptPlugin.cpp), it takes its steps from
// ZEREDIRA_UI_SCRIPT, separated by ';', each run once the one before it has been taken:
//   Window/Button   clicks the button once it is visible and enabled in the visible window, and
//                   no other window is modal;
//   close:Window    closes the visible window as its close box or Alt+F4 does;
//   quit:Window     once the window is visible, asks the application to quit as the platform
//                   does when the desktop session ends;
//   file:<paths>    answers the visible file dialog with the paths ('|' between; FileDialogs.h);
//   text:Window/Label=text  waits until the label shows the text (ShownTexts.h);
//   tick:Window/Grid=text   toggles the tick box of the grid's row showing the text (GridTicks.h);
//   hang-at-end     the program's shutdown, once its event loop has ended, waits without end
//                   (as one stuck in a call would), so only a forced end can end it.
// Further kinds of step come from the files that add them (addStepKind); the Windows program's
// plugin has those of ControlSteps.cpp, ScreenshotStep.cpp, SyncPause.cpp and BoxAnswers.cpp.
// Every top-level window that becomes visible is written to standard error as
// "ui-script: shown <objectName>", every step taken as "ui-script: took <step>".
class UiScript : public QObject {
    Q_OBJECT

public:
    explicit UiScript(QStringList steps, QObject* parent = nullptr);

    // Takes the steps that begin with the prefix, given the rest of the step; true when it was taken,
    // false to try again at the next tick.
    using StepKind = std::function<bool(const QString& argument)>;
    // Returns true, so a file can add its kinds as it initialises a constant.
    static bool addStepKind(const QString& prefix, StepKind kind);

    // The visible top-level window of the name, or null.
    static QWidget* visibleWindow(const QString& name);
    // No window other than this one is modal.
    static bool takesInput(const QWidget& window);

private:
    void tick();
    void reportShownWindows();
    bool take(const QString& step);

    QStringList steps_;
    QSet<QString> shown_;
    QTimer timer_;
};
