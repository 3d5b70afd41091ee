#pragma once

#include "files/HvxReadPass.h"
#include "platform/vcl/Thread.h"

// The HVX reader thread: one HvxReadPass on a worker thread, its notifications synchronised onto
// the user-interface thread. Its state follows the pass's status (2 done, 3 failed, 4 terminated).
class HvxReader : public vcl::Thread, public HvxReadPass {
public:
    HvxReader() = default;
    ~HvxReader() override;

protected:
    void Execute() override;
};
