#pragma once

#include "simulators/service/ServiceData.h"

namespace testsupport {

// The sample data set with what choosing an assessment and a recorder's reservation need:
//   specialists 20 ("Sara" "Salo") and 21 (user name "assistant21" only), both professionals;
//   person 12 ("Carl", no person name) with assessment 104;
//   assessments 102 (person 10, not started, specialist 20, assistant 21) and 103 (person 10,
//   incomplete, specialist 99 whom the service does not know);
//   recorder "HW2-0050" reserved first without an assessment, then for assessment 102;
//   recorder "HW2-0051" reserved for assessment 104 of person 12;
//   recorder "HW2-0052" reserved for assessment 999, which the service does not have.
// Recorder "HW2-0042" stays reserved for assessment 100 of person 10 ("AA-1").
analysis::ServiceData associationServiceData();

} // namespace testsupport
