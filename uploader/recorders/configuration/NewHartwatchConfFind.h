#pragma once

#include "recorders/NewHartwatchDevice.h"

#include <QString>
#include <optional>

// The configuration windows write only to the recorder they show.
namespace hw2conf {

// Where the recorder with this serial is connected now, asking the position `likely` first; none
// after telling the user it is no longer connected (a box titled by titleId). Every write looks
// for its recorder this way just before it is made, so a recorder plugged in at its position in
// the meantime is never written.
std::optional<int> findShownRecorder(NewHartwatchDevice& device, const QString& serial, int likely,
                                     const QString& titleId);

} // namespace hw2conf
