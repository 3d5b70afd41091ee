#include "recorders/configuration/NewHartwatchConfErase.h"

#include "platform/vcl/WorkerWait.h"

namespace hw2conf {

ClearOutcome clearOnWorker(Hw2Api& api, int index, const QString& serial, bool readSettingsFirst) {
    // The worker is the wait's own: nothing the window frees can take it away. Freed during the
    // program's end while still in the driver's wait, it is left running (ThreadPtr).
    const vcl::ThreadPtr<TNewHartwatchEraser> eraser(new TNewHartwatchEraser(api, index, serial));
    eraser->readSettingsFirst = readSettingsFirst;
    if (!vcl::runAndWait(*eraser))
        return ClearOutcome::Ended;
    return eraser->erased ? ClearOutcome::Cleared : ClearOutcome::Refused;
}

} // namespace hw2conf
