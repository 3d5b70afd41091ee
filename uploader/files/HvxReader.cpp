/*
 * Runs one reading pass on a worker thread; the destructor stops it and waits, so the pass never
 * outlives its members.
 */
#include "files/HvxReader.h"

HvxReader::~HvxReader() {
    terminate();
    release();
    waitFor();
}

void HvxReader::Execute() {
    const WorkerHooks hooks{[this] { return terminated(); }, &vcl::Thread::synchronize};
    setState(HvxReadPass::run(hooks));
}
