#pragma once

// The message box's choices (TFormHVMDialog). The numbers are the box's own order of its images
// and button sets.

enum class DialogButtons { YesNo = 0, OkCancel = 1, Ok = 2, None = 3 };

enum class DialogIcon { Warning = 0, Error = 1, Information = 2, Question = 3 };
