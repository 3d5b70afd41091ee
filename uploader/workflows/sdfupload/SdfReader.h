#pragma once

#include "workflows/sdfupload/SdfUploadPass.h"
#include "platform/vcl/Thread.h"

namespace sdfupload {

// The SDF upload's worker thread: one SdfUploadPass, its notifications synchronised onto the
// user-interface thread. Its state follows the pass's status (2 finished, 3 an upload failed,
// 4 stopped by a terminate request).
class SdfReader : public vcl::Thread, public SdfUploadPass {
public:
    SdfReader() = default;
    ~SdfReader() override;

protected:
    void Execute() override;
};

} // namespace sdfupload
