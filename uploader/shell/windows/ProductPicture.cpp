/*
 * Paints the program's name on a vertical gradient and makes the small caption labels that lie
 * over that picture. The captions use the same brown as the painted name, so the two colours must
 * be changed together.
 */
#include "shell/windows/ProductPicture.h"

#include "platform/vcl/Design.h"
#include "shell/common/TCommon.h"

#include <QLabel>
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
    // Taking a quarter off the bottom lifts the name clear of the captions: at height 202 it is
    // centred in the top 152 rows.
    painter.drawText(picture.rect().adjusted(0, 0, 0, -size.height() / 4), Qt::AlignCenter,
                     TCommon::getApplicationName());
    return picture;
}

QLabel* productPictureCaption(QWidget* parent, const char* name, const QRect& geometry,
                              Qt::Alignment alignment) {
    auto* label = vcl::create<QLabel>(parent, name, geometry);
    // Callers pass only the horizontal alignment; the vertical centring is added here.
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(133, 104, 73));
    label->setPalette(palette);
    QFont small = label->font();
    small.setPointSize(8);
    label->setFont(small);
    return label;
}
