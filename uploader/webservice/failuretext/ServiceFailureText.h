#pragma once

#include "webservice/ServiceFailure.h"

#include <QString>

// Web service: the words the windows use for a failed service call. Every window that reports a
// service failure (the login, the update check, the main window's error box) takes its text here.

// The cause as one plain sentence the user can act on, in the current language; empty when
// nothing is known about it.
QString serviceFailureCauseText(const ServiceFailure& failure);

// The general web-service error message followed by its cause.
QString webServiceErrorText(const ServiceFailure& failure);
