#pragma once

#include "platform/vcl/Thread.h"
#include "recorders/NewHartwatchThreads.h"

#include <QString>

// The configuration windows' "Clear", on a worker as the erase after a read is.
namespace hw2conf {

enum class ClearOutcome { Cleared, Refused, Ended };

// Erases the recorder at index on a worker while the program's windows take no input and cannot
// be closed: Refused when it does not answer (with readSettingsFirst, a read of its settings
// comes first) or the position no longer holds the recorder with `serial`; Ended when the
// program's end request ended the wait (no box then), the worker then left running.
ClearOutcome clearOnWorker(Hw2Api& api, int index, const QString& serial, bool readSettingsFirst);

} // namespace hw2conf
