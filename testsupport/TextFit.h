#pragma once

#include <QStringList>

class QWidget;

namespace testsupport {

// The texts of a shown window that do not fit where they are drawn: the window's title beside the
// title bar's icon and buttons, a label's text (wrapped when the label wraps) taller or wider than
// the label, a button's or check box's caption wider than its contents area, a group box's title
// wider than the box, a combo box entry wider than its edit field, a grid's header title or cell
// wider than its column, or a visible control that reaches past its parent's edge. Each entry
// names the control and its text. Hidden controls are skipped.
QStringList clippedTexts(const QWidget& window);

// Fails the test, naming every clipped text, when the window has any.
void expectNoClippedText(const QWidget& window, const QString& context);

} // namespace testsupport
