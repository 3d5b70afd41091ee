#pragma once

#include "shell/MainWindowNeighbours.h"

#include <memory>

// The program's connection of the main window to the other subsystems, and the web-service
// layer's start and end. A neighbour whose subsystem is not in the program yet is connected to a
// stand-in that offers nothing: no login, no recorder found, windows that do not open.
class ProgramNeighbours {
public:
    ProgramNeighbours();
    ~ProgramNeighbours();
    ProgramNeighbours(const ProgramNeighbours&) = delete;
    ProgramNeighbours& operator=(const ProgramNeighbours&) = delete;

    const mainwindow::Neighbours& neighbours() const { return neighbours_; }

    void initializeWebServices();
    // The asynchronous front first, then the synchronous client.
    void finalizeWebServices();

private:
    struct Unconnected;
    std::unique_ptr<Unconnected> unconnected_;
    mainwindow::Neighbours neighbours_;
};
