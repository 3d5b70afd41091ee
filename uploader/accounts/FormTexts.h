#pragma once

#include <QString>

class QWidget;

// The text of an identifier in the current language.
QString text(const QString& identifier);

// Makes every localized control inside the window fetch its caption again.
void refreshCaptions(QWidget* window);
