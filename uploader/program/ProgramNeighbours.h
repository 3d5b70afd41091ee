#pragma once

#include "program/mainwindow/MainWindowNeighbours.h"
#include "shell/windows/VersionCheck.h"

#include <memory>

// The program's connection of the main window (and the about box) to the other subsystems, the
// data root option's connection to the folders every area asks for, and the web-service layer's
// start and end. A neighbour whose subsystem is not in the program yet is
// connected to a stand-in that offers nothing: no recorder found, no service to ask,
// windows that do not open.
class ProgramNeighbours {
public:
    ProgramNeighbours();
    ~ProgramNeighbours();
    ProgramNeighbours(const ProgramNeighbours&) = delete;
    ProgramNeighbours& operator=(const ProgramNeighbours&) = delete;

    const mainwindow::Neighbours& neighbours() const { return neighbours_; }
    // The about box's question to the service.
    VersionCheck& versionCheck();

    void initializeWebServices();
    // The asynchronous front first, then the synchronous client.
    void finalizeWebServices();

private:
    struct Connections;
    std::unique_ptr<Connections> connections_;
    mainwindow::Neighbours neighbours_;
};
