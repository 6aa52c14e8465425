#include "images.h"

#include <QBitmap>

namespace corvane {

namespace {

// The key colour the icon drawings leave as their ground.
constexpr QRgb iconGround = qRgb(0, 128, 128);

QPixmap iconWithTransparentGround(const QString &path)
{
    QPixmap pixmap(path);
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

} // namespace corvane
