#include "shell/windows/ProductPicture.h"

#include "shell/common/TCommon.h"

#include <QLinearGradient>
#include <QPainter>

QPixmap productPicture(QSize size) {
    QPixmap picture(size);
    QPainter painter(&picture);
    QLinearGradient background(0, 0, 0, size.height());
    background.setColorAt(0.0, QColor(250, 246, 238));
    background.setColorAt(1.0, QColor(226, 214, 196));
    painter.fillRect(picture.rect(), background);
    QFont title = painter.font();
    title.setPointSize(20);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(133, 104, 73));
    painter.drawText(picture.rect().adjusted(0, 0, 0, -size.height() / 4), Qt::AlignCenter,
                     TCommon::getApplicationName());
    return picture;
}
