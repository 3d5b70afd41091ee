#include "recorders/configuration/NewHartwatchConfErase.h"

#include "platform/vcl/WorkerWait.h"

namespace hw2conf {

ClearOutcome clearOnWorker(vcl::ThreadPtr<TNewHartwatchEraser>& eraser, Hw2Api& api, int index,
                           const QString& serial, bool readSettingsFirst) {
    eraser.reset(new TNewHartwatchEraser(api, index, serial));
    eraser->readSettingsFirst = readSettingsFirst;
    if (!vcl::runAndWait(*eraser))
        return ClearOutcome::Ended;
    const bool erased = eraser->erased;
    eraser.reset();
    return erased ? ClearOutcome::Cleared : ClearOutcome::Refused;
}

} // namespace hw2conf
