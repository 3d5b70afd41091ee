#pragma once

#include <QPixmap>
#include <QSize>

// The product picture of the about box and the update window: the program's name on a plain
// coloured panel (no artwork ships with the program).
QPixmap productPicture(QSize size);
