#pragma once

#include "simulators/service/ServiceData.h"

namespace testsupport {

// The small data set the tests start from: account "demo"/"secret" (user 1, professional, UTC+2),
// account "plain"/"word" (user 2), persons 10 and 11, assessments 100 (person 10) and 101 (person
// 11, complete), group assessment 200, a reservation of "HW2-0042".
analysis::ServiceData sampleServiceData();

// The same with both accounts in a zone that is listed for every offset this computer may have,
// so a login asks no zone.
analysis::ServiceData sampleServiceDataAskingNoZone();

} // namespace testsupport
