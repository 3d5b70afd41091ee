#pragma once

class QAbstractButton;
class QGroupBox;
class QWidget;

// Loading several recorders at once: the designed sizes are the minimum; where a language needs
// more room the labels, the group box and the window grow, and the button stays at the corner.
namespace multiload {

void fitToTexts(QWidget* window, QGroupBox* group, QAbstractButton* cornerButton);

} // namespace multiload
