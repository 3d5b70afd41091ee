#pragma once

class QWidget;

// Makes every localized control inside the window fetch its caption again.
void refreshCaptions(QWidget* window);
