#include "program/DesktopProgram.h"

#include "program/mainwindow/TFormMain.h"

#include <QApplication>

DesktopProgram::DesktopProgram() : windows_(neighbours_) {}

void DesktopProgram::initializeWebServices() {
    neighbours_.initializeWebServices();
}

void DesktopProgram::createWindows() {
    windows_.createAll();
}

// Only the main window's closing ends the loop, not the last visible window closing. The loop ends
// without asking the other windows, as none may keep the program once its main window is gone.
void DesktopProgram::runMessageLoop() {
    QApplication::setQuitOnLastWindowClosed(false);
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
