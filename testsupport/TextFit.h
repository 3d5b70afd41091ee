#pragma once

#include <QFont>
#include <QStringList>

class QWidget;

namespace testsupport {

// The texts of a shown window that do not fit where they are drawn: the window's title (with the
// program's name the title bar adds) beside the title bar's icon and buttons, a label's text (wrapped when
// the label wraps) taller or wider than the label, a button's or check box's caption wider than its contents
// area, a group box's title wider than the box, a combo box entry wider than its edit field, a grid's header
// title or cell wider than its column, or a visible control that reaches past its parent's edge. Each entry
// names the control and its text. Hidden controls are skipped.
QStringList clippedTexts(const QWidget& window);

// A window's title bar as the window system draws it: the title with the program's name after it,
// in a bold application font, beside the window's icon and three buttons (each about as wide as
// the bar is high), cut in the middle where it does not fit.
struct TitleBar {
    QString fullText;  // the title with the program's name
    QString shownText; // what the bar shows of it
    int height = 0;
    int textRoom = 0; // the width left for the text
    QFont font;
};
TitleBar titleBarOf(const QWidget& window);

// Fails the test, naming every clipped text, when the window has any. Defined beside the
// screenshots, so the rest builds without the test framework (the ui-script plugin checks with it).
void expectNoClippedText(const QWidget& window, const QString& context);

} // namespace testsupport
