#include "status_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QPixmap statusIconPixmap(int size, qreal devicePixelRatio)
{
    const int device = qRound(size * devicePixelRatio);
    QPixmap pixmap(device, device);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(device / 16.0, device / 16.0); // drawn on a 16-unit grid

    // The badge: white, so it reads on dark panels; its dark rim and the dark
    // check keep it readable on light ones.
    const QRectF badge(1.5, 1.5, 13, 13);
    painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.0));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(badge, 3, 3);

    QPainterPath check;
    check.moveTo(4.2, 8.3);
    check.lineTo(6.9, 11.0);
    check.lineTo(11.8, 5.2);
    QPen stroke(Qt::black, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    painter.setPen(stroke);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(check);
    painter.end();

    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon statusIcon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        icon.addPixmap(statusIconPixmap(size, 1.0));
        icon.addPixmap(statusIconPixmap(size, 2.0));
    }
    return icon;
}
