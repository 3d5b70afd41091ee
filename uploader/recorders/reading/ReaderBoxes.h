#pragma once

#include "recorders/MergeDecision.h"
#include "recorders/reading/WholeErase.h"

#include <QString>
#include <vector>

class QWidget;

// Recorder reading: the message boxes both reader windows show, titled with the window's caption.
namespace reading {

// An information box with OK only.
void informationBox(QWidget* owner, const QString& messageId);
// The same with "Do not show this again."; true when that was ticked.
bool warningWithOption(QWidget* owner, const QString& messageId);
// The erase was refused because the read did not store these logs: the box names them by their
// starts, one a line, those not saved apart from those already on the service.
void logsKeptBox(QWidget* owner, const KeptLogs& kept);
// The merge question for the given limit, with its "remember my answer" box.
MergeAnswer askMerge(QWidget* owner, TDateTime limit);

} // namespace reading
