#pragma once

#include <QString>
#include <QStringList>

// Single-recorder flows: what they tell the user (through the main window's message routines)
// and the shared wait window they show while a worker runs.
namespace singleflows {

class FlowMessages {
public:
    virtual ~FlowMessages() = default;
    // The recorder could not be read; names its type.
    virtual void connectionProblem(const QString& deviceTypeName) = 0;
    virtual void webServiceError() = 0;
    virtual void uploadCompleted() = 0;
    virtual void savedToFiles() = 0;
    // Not every file could be written to the folder (or the folder could not be made); nothing
    // was erased.
    virtual void saveFailed(const QString& folder) = 0;
    // The typed file-name prefix holds what a file name cannot; nothing was written or erased.
    virtual void unusablePrefix() = 0;
    // The erase box was ticked but nothing was loaded, so the recorder keeps its logs.
    virtual void nothingLoadedNothingErased() = 0;
};

class FlowProgress {
public:
    virtual ~FlowProgress() = default;
    // Shown without blocking, as a marquee; texts by identifier.
    virtual void show(const QString& captionId, const QString& textId) = 0;
    virtual void close() = 0;
};

} // namespace singleflows
