// iconscale INPUT OUTDIR NAME SIZE...
// iconscale --record-dot OUTDIR NAME SIZE...
//
// Writes a program icon as OUTDIR/<S>x<S>/apps/NAME.png for every SIZE S,
// the layout of the hicolor icon theme, so the desktop menu shows the icon
// the program's window carries.
//
// INPUT is pixel art (the 32 x 32 images the windows use). Sizes that are
// whole multiples of the art are scaled by repeating pixels, so the art
// stays crisp; other sizes are first blown up to the next whole multiple
// and then smoothed down.
//
// --record-dot draws the recorder windows' icon at each size instead, with
// the same drawing the windows use.
//
// The 16-colour art has no alpha channel: it is drawn on a ground of a key
// colour that the drawing itself never uses (the windows mask it out the
// same way). When all four corner pixels agree, that colour is the ground
// and becomes transparent everywhere, so a menu shows no square.
#include "filewriter.h"
#include "images.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <cstdio>

namespace {

QImage withTransparentBackground(QImage image)
{
    if (image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_ARGB32);
    image = image.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    const QRgb corner = image.pixel(0, 0);
    if (image.pixel(w - 1, 0) != corner || image.pixel(0, h - 1) != corner
        || image.pixel(w - 1, h - 1) != corner)
        return image;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (image.pixel(x, y) == corner)
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
    return image;
}

QImage scaled(const QImage &art, int size)
{
    const int base = qMax(art.width(), art.height());
    const int factor = (size + base - 1) / base;
    QImage big = art.scaled(art.width() * factor, art.height() * factor,
                            Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (big.width() != size || big.height() != size)
        big = big.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return big;
}


} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: iconscale INPUT|--record-dot OUTDIR NAME SIZE...\n");
        return 2;
    }
    const bool drawn = args.at(1) == QLatin1String("--record-dot");
    QImage art;
    if (!drawn) {
        art.load(args.at(1));
        if (art.isNull()) {
            std::fprintf(stderr, "iconscale: cannot read %s\n", qPrintable(args.at(1)));
            return 1;
        }
        art = withTransparentBackground(art);
    }
    const QDir out(args.at(2));
    const QString name = args.at(3);
    for (int i = 4; i < args.size(); ++i) {
        bool ok = false;
        const int size = args.at(i).toInt(&ok);
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "iconscale: bad size %s\n", qPrintable(args.at(i)));
            return 2;
        }
        const QString dir = QStringLiteral("%1x%1/apps").arg(size);
        const QString path = out.filePath(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        const QImage icon = drawn ? corvane::recorderIconImage(size) : scaled(art, size);
        QByteArray png;
        QBuffer buffer(&png);
        if (!out.mkpath(dir) || !buffer.open(QIODevice::WriteOnly) || !icon.save(&buffer, "PNG")) {
            std::fprintf(stderr, "iconscale: cannot make %s\n", qPrintable(path));
            return 1;
        }
        if (const corvane::WriteResult written = corvane::writeFile(path, png); !written) {
            std::fprintf(stderr, "iconscale: %s\n", qPrintable(written.message()));
            return 1;
        }
    }
    return 0;
}
