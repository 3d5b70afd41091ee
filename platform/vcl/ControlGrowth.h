#pragma once

class QComboBox;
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

} // namespace vcl
