#include "program/DesktopProgram.h"

#include "files/BackupPartSweep.h"
#include "program/ProgramSingleFlows.h"
#include "program/mainwindow/TFormMain.h"

#include <QApplication>

DesktopProgram::DesktopProgram() : windows_(neighbours_) {}

void DesktopProgram::initializeWebServices() {
    neighbours_.initializeWebServices();
}

void DesktopProgram::createWindows() {
    // Before any window can write there again.
    removeAbandonedParts({singleflows::savedOfflineFolder()});
    windows_.createAll();
}

// Only the main window's closing ends the loop, not the last visible window closing nor Qt's
// release of its last event-loop lock (which would post a quit the application takes for the
// session's end). The loop ends without asking the other windows, as none may keep the program
// once its main window is gone.
void DesktopProgram::runMessageLoop() {
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setQuitLockEnabled(false);
    QObject::connect(
        FormMain, &TFormMain::closed, qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    FormMain->show();
    QApplication::exec();
}

void DesktopProgram::finalizeWebServices() {
    neighbours_.finalizeWebServices();
}

void DesktopProgram::destroyWindows() {
    windows_.destroyAll();
}
