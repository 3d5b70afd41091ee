#pragma once

#include "webservice/ServiceFailure.h"

// The error box of a failed service call under the main window's title, with the failure's cause,
// as the windows of the person, association and preparation flows show it.
void showWebServiceErrorBox(const ServiceFailure& failure);
