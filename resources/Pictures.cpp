#include "Pictures.h"

#include <QPainter>

// Plain numbered tiles until the drawings arrive.
QPixmap animationPicture(int element)
{
    QPixmap tile(19, 24);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setPen(Qt::darkRed);
    painter.drawRect(0, 0, 18, 23);
    painter.drawText(tile.rect(), Qt::AlignCenter, QString::number(element));
    return tile;
}

QIcon windowIcon()
{
    return QIcon(animationPicture(0));
}
