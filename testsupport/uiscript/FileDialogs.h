#pragma once

#include <QString>

// The step "file:<path>|<path>...": once a file dialog of Qt's own is visible, it takes the
// files as typed into its name box and accepted (a save dialog one path, an open dialog one or
// more). False while no such dialog is visible.
bool answerFileDialog(const QString& paths);
