#pragma once

class QComboBox;
class QLabel;
class QWidget;

namespace vcl {

class StringGrid;

// Widens the window by `extra`: its controls that end at its right edge move along (those on its
// right half, such as buttons) or stretch (the rest); `grown` has grown already.
void widenWindow(QWidget& window, int extra, const QWidget* grown = nullptr);

// Widens the control by `extra`, and with it the boxes it sits in and its window (as above).
void growWithWindow(QWidget& control, int extra);

// Grows the grid (as above) until every column shows without scrolling.
void growToShowAllColumns(StringGrid& grid);

// Grows the combo box (as above) until its longest entry shows whole.
void growToShowAllEntries(QComboBox& box);

// Makes the control `extra` taller: the controls below it in its parent move down, and its parent
// grows with it, up to the window (a tabbed page through its tab control).
void growDownward(QWidget& control, int extra);

// Grows the word-wrapping label (as above) until its whole text shows at its width, whatever the
// font's line height; it never shrinks below its designed size.
void growToShowWrappedText(QLabel& label);

// The same for every word-wrapping label of the window that is not hidden, but those a layout
// places.
void growWrappedLabels(QWidget& window);

} // namespace vcl
