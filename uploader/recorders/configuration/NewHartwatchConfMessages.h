#pragma once

#include "shell/controls/DialogChoices.h"

#include <QString>

// The message boxes of the configuration windows.
namespace hw2conf {

// The recorder did not answer, or is no longer the one that was read.
void showConnectionError(const QString& titleId);
// The recorder a window or row shows is no longer connected: nothing was done to it.
void showRecorderGone(const QString& serial, const QString& titleId);
// A Yes/No question with the question icon; true for Yes.
bool confirm(const QString& messageId, const QString& titleId);

} // namespace hw2conf
