#pragma once

#include "recorders/MergeDecision.h"

#include <QString>
#include <vector>

class QWidget;

// Recorder reading: the message boxes both reader windows show, titled with the window's caption.
namespace reading {

// An information box with OK only.
void informationBox(QWidget* owner, const QString& messageId);
// The same with "Do not show this again."; true when that was ticked.
bool warningWithOption(QWidget* owner, const QString& messageId);
// The erase was refused because the read did not store the logs starting at these times: the box
// names them, one a line.
void logsKeptBox(QWidget* owner, const std::vector<TDateTime>& starts);
// The merge question for the given limit, with its "remember my answer" box.
MergeAnswer askMerge(QWidget* owner, TDateTime limit);

} // namespace reading
