#pragma once

#include <initializer_list>

class QWidget;

// Placing the configuration windows' controls around their translated texts: the designed
// geometry is the minimum, and controls and windows grow where a language needs more room.
namespace hw2conf {

// At least as wide as the control's text needs (labels that wrap keep their width and grow in
// height instead).
void widenToText(QWidget* control);
// Widens the labels to their texts and returns the left edge of a column just right of the
// widest, `gap` pixels away.
int columnAfter(std::initializer_list<QWidget*> labels, int gap = 8);
// Puts `control` `gap` pixels right of `left`, on its own row.
void placeRightOf(QWidget* control, const QWidget* left, int gap = 8);
// Grows the container (a group box or a window) so every visible child lies `margin` pixels inside
// its right and bottom edges.
void growToChildren(QWidget* container, int margin = 8);

} // namespace hw2conf
