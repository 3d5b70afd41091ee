#pragma once

// What the Windows forms of the child runs share: a child is this test program again.

#include "testsupport/ChildProcess.h"

#include <QProcessEnvironment>
#include <QString>

namespace testsupport {

// The running test program's own file.
QString thisTestProgram();

// The parent's environment without the variables that choose its own part of the suite or name
// its report, plus the variables given.
QProcessEnvironment childEnvironment(const ChildVariables& variables);

} // namespace testsupport
