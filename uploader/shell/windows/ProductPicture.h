#pragma once

#include <QPixmap>
#include <QSize>
#include <Qt>

class QLabel;
class QRect;
class QWidget;

// The product picture of the about box, the login dialog and the update window: the program's
// name on a plain coloured panel (no artwork ships with the program).
QPixmap productPicture(QSize size);

// A caption on the product picture (copyright, version): 8 points in the picture's colour, on
// the picture.
QLabel* productPictureCaption(QWidget* parent, const char* name, const QRect& geometry,
                              Qt::Alignment alignment);
