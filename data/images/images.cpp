/*
 * Loads the banner and two bitmap icons from Qt resources, turning the icons' teal key colour
 * transparent, and paints the recorder icon at run time; each getter call reads the file again.
 */
#include "images.h"

#include <QPainter>

#include <QBitmap>

namespace corvane {

namespace {

// The key colour the icon drawings leave as their ground.
constexpr QRgb iconGround = qRgb(0, 128, 128);

QPixmap iconWithTransparentGround(const QString &path)
{
    QPixmap pixmap(path);
    // A missing or unreadable resource yields a null pixmap, returned as is with no mask.
    if (!pixmap.isNull())
        pixmap.setMask(pixmap.createMaskFromColor(QColor(iconGround), Qt::MaskInColor));
    return pixmap;
}

} // namespace

QImage bannerImage()
{
    return QImage(bannerPath);
}

QPixmap programIconPixmap()
{
    return iconWithTransparentGround(programIconPath);
}

QPixmap aboutIconPixmap()
{
    return iconWithTransparentGround(aboutIconPath);
}

QIcon programIcon()
{
    return QIcon(programIconPixmap());
}

QIcon aboutIcon()
{
    return QIcon(aboutIconPixmap());
}

QImage recorderIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 44, 52));
    // Inset by half a pixel so the antialiased rim stays inside the image: at size 32 the disc
    // spans 0.5 to 31.5.
    p.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    p.setBrush(QColor(220, 30, 30));
    const qreal r = size * 0.28;
    // Radius is 0.28 of the side: at size 32, about 8.96 pixels around the centre 16,16.
    p.drawEllipse(QPointF(size / 2.0, size / 2.0), r, r);
    p.end();
    return image;
}

QIcon recorderIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48})
        icon.addPixmap(QPixmap::fromImage(recorderIconImage(size)));
    return icon;
}

} // namespace corvane
