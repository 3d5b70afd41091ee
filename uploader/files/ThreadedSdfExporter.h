#pragma once

#include "files/SdfExportPass.h"
#include "platform/vcl/Thread.h"

// The threaded SDF export: one SdfExportPass on a worker thread, progress synchronised onto the
// user-interface thread. Its state follows the pass's status (2 all written, 3 some files failed);
// a terminate request is honoured between records.
class ThreadedSdfExporter : public vcl::Thread, public SdfExportPass {
public:
    ThreadedSdfExporter() = default;
    ~ThreadedSdfExporter() override;

protected:
    void Execute() override;
};
