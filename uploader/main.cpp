// Entry point of the desktop program: the application object, then start-up, the run and the
// shutdown. Returns -1 (exit status 255) when a start-up check fails, 0 after a normal run.
#include "platform/vcl/Application.h"
#include "platform/vcl/Thread.h"
#include "program/DesktopProgram.h"
#include "program/mainwindow/Startup.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    int exitCode = 0;
    {
        vcl::Application application(argc, argv);
        // The installed desktop entry (havelmoor-zeredira.desktop): desktops show its name and
        // picture for the program's windows.
        QGuiApplication::setDesktopFileName(QStringLiteral("havelmoor-zeredira"));
        DesktopProgram program;
        exitCode = runStartup(StartupSettings::standard(), program);
    }
    // A worker still blocked in a recorder's or the network's wait at the end was left running:
    // the static objects it may reach stay as they are, and the process ends now.
    if (vcl::Thread::workersLeftRunning()) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
