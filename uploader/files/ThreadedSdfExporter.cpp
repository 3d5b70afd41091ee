/*
 * Runs the export pass on a worker thread, which the destructor stops and waits for while the
 * pass's members still exist.
 */
#include "files/ThreadedSdfExporter.h"

ThreadedSdfExporter::~ThreadedSdfExporter() {
    terminate();
    waitFor();
}

void ThreadedSdfExporter::Execute() {
    const WorkerHooks hooks{[this] { return terminated(); }, &vcl::Thread::synchronize};
    setState(SdfExportPass::run(hooks));
}
