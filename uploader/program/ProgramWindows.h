#pragma once

#include <QStringList>
#include <vector>

class ProgramNeighbours;
namespace vcl {
class Form;
}

// The program's windows: created once at start-up in the fixed order below (the main window
// first), each reachable through its global pointer for the whole run, and destroyed at exit in
// the reverse order. A window class that is not in the program yet is skipped.
class ProgramWindows {
public:
    explicit ProgramWindows(ProgramNeighbours& neighbours);
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    // The 36 window classes in creation order.
    static QStringList creationOrder();

    void createAll();
    void destroyAll();
    // The classes created by createAll, in creation order.
    QStringList created() const;

private:
    ProgramNeighbours& neighbours_;
    std::vector<int> created_;
    std::vector<vcl::Form*> windows_;
};
