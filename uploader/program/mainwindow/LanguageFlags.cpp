/*
 * Paints flags of 24 by 16 pixels and picks one by language slot. One painter, given two colours,
 * serves both Finnish and Swedish; the English flag is built up in layers. A QPixmap needs the GUI
 * application to exist first.
 */
#include "program/mainwindow/LanguageFlags.h"

#include "shell/texts/TLocalizationHandler.h"

#include <QPainter>
#include <QPixmap>

namespace {

constexpr int flagWidth = 24;
constexpr int flagHeight = 16;

// A Nordic cross flag: the cross's vertical bar sits left of centre.
QPixmap nordicFlag(QColor field, QColor cross) {
    QPixmap picture(flagWidth, flagHeight);
    picture.fill(field);
    QPainter painter(&picture);
    // The upright bar covers columns 7 to 10, leaving 7 pixels on the left and 13 on the right;
    // the level bar covers rows 6 to 9, with 6 above and below.
    painter.fillRect(7, 0, 4, flagHeight, cross);
    painter.fillRect(0, 6, flagWidth, 4, cross);
    return picture;
}

QPixmap unionFlag() {
    const QColor blue(1, 33, 105);
    const QColor red(200, 16, 46);
    QPixmap picture(flagWidth, flagHeight);
    picture.fill(blue);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QLineF diagonals[] = {{0, 0, flagWidth, flagHeight}, {0, flagHeight, flagWidth, 0}};
    // Each layer covers the one before, so the order matters: white diagonals, thinner red ones,
    // then the upright cross, whose 6-pixel white bars leave a 1-pixel edge on both sides of the
    // 4-pixel red ones.
    painter.setPen(QPen(Qt::white, 4));
    painter.drawLines(diagonals, 2);
    painter.setPen(QPen(red, 1.5));
    painter.drawLines(diagonals, 2);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(9, 0, 6, flagHeight, Qt::white);
    painter.fillRect(0, 5, flagWidth, 6, Qt::white);
    painter.fillRect(10, 0, 4, flagHeight, red);
    painter.fillRect(0, 6, flagWidth, 4, red);
    return picture;
}

} // namespace

QIcon languageFlag(int languageSlot) {
    switch (languageSlot) {
    case TLocalizationHandler::finnishSlot:
        return QIcon(nordicFlag(Qt::white, QColor(0, 47, 108)));
    case TLocalizationHandler::englishSlot:
        return QIcon(unionFlag());
    case TLocalizationHandler::swedishSlot:
        return QIcon(nordicFlag(QColor(0, 106, 167), QColor(254, 204, 2)));
    default:
        return {};
    }
}
