#pragma once

#include "program/mainwindow/Startup.h"
#include "program/ProgramNeighbours.h"
#include "program/ProgramWindows.h"

// The running desktop program: the web-service layer, the windows and the message loop, which
// ends when the main window closes.
class DesktopProgram : public ProgramRun {
public:
    DesktopProgram();

    void initializeWebServices() override;
    void createWindows() override;
    void runMessageLoop() override;
    void finalizeWebServices() override;
    void destroyWindows() override;

private:
    ProgramNeighbours neighbours_;
    ProgramWindows windows_;
};
