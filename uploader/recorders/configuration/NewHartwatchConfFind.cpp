/*
 * Looks up a recorder by serial and, when none is found, tells the user before returning empty, so
 * a caller needs no message of its own.
 */
#include "recorders/configuration/NewHartwatchConfFind.h"

#include "recorders/configuration/NewHartwatchConfMessages.h"

namespace hw2conf {

std::optional<int> findShownRecorder(NewHartwatchDevice& device, const QString& serial, int likely,
                                     const QString& titleId) {
    const std::optional<int> index = device.findRecorder(serial, likely);
    if (!index)
        showRecorderGone(serial, titleId);
    return index;
}

} // namespace hw2conf
