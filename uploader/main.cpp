// Entry point of the desktop program: the application object, then start-up, the run and the
// shutdown. Returns -1 (exit status 255) when a start-up check fails, 0 after a normal run.
#include "platform/vcl/Application.h"
#include "program/mainwindow/Startup.h"
#include "program/DesktopProgram.h"

int main(int argc, char* argv[]) {
    vcl::Application application(argc, argv);
    // The installed desktop entry (havelmoor-zeredira.desktop): desktops show its name and picture
    // for the program's windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("havelmoor-zeredira"));
    DesktopProgram program;
    return runStartup(StartupSettings::standard(), program);
}
