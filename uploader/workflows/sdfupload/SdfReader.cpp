/*
 * Runs an upload pass on a worker thread; destruction cancels a waiting upload before joining, or
 * the join could hang.
 */
#include "workflows/sdfupload/SdfReader.h"

namespace sdfupload {

SdfReader::~SdfReader() {
    terminate();
    cancelUploads();
    waitFor();
}

void SdfReader::Execute() {
    const WorkerHooks hooks{[this] { return terminated(); }, &vcl::Thread::synchronize};
    setState(SdfUploadPass::run(hooks));
}

} // namespace sdfupload
