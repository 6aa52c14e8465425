/*
 * Checks the stored image files and their loaders: each file's raw header must describe an
 * uncompressed BMP of the expected size and depth, the two icons must be distinct palette images
 * of at most 16 colours with a transparent ground and a real drawing, and the banner must load at
 * 640 x 192 without alpha.
 */
#include "images.h"

#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include <QtTest>

using namespace corvane;

namespace {

struct BmpHeader
{
    QByteArray magic;
    qint32 width = 0;
    qint32 height = 0;
    quint16 bitsPerPixel = 0;
    // Starts at a value other than 0, so a header that could not be read never passes as BI_RGB.
    quint32 compression = 0xffffffff;
};

BmpHeader readHeader(const QString &path)
{
    QFile file(path);
    BmpHeader header;
    if (!file.open(QIODevice::ReadOnly))
        return header;
    // 54 bytes are the 14-byte BMP file header plus the 40-byte info header; the fields below are
    // read little-endian at their standard offsets.
    const QByteArray bytes = file.read(54);
    if (bytes.size() < 54)
        return header;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    header.magic = bytes.left(2);
    header.width = qFromLittleEndian<qint32>(p + 18);
    header.height = qFromLittleEndian<qint32>(p + 22);
    header.bitsPerPixel = qFromLittleEndian<quint16>(p + 28);
    header.compression = qFromLittleEndian<quint32>(p + 30);
    return header;
}

} // namespace

class tst_Images : public QObject
{
    Q_OBJECT

private slots:
    void files_areUncompressedBitmapsOfTheirSize_data();
    void files_areUncompressedBitmapsOfTheirSize();
    void icons_useAtMostSixteenColours();
    void icons_haveTransparentGroundOnly();
    void banner_loadsAsStored();
};

void tst_Images::files_areUncompressedBitmapsOfTheirSize_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("bitsPerPixel");

    QTest::newRow("banner 640x192 24-bit") << bannerPath << QSize(640, 192) << 24;
    QTest::newRow("program icon 32x32 4-bit") << programIconPath << QSize(32, 32) << 4;
    QTest::newRow("about icon 32x32 4-bit") << aboutIconPath << QSize(32, 32) << 4;
}

void tst_Images::files_areUncompressedBitmapsOfTheirSize()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(int, bitsPerPixel);

    const BmpHeader header = readHeader(path);
    QCOMPARE(header.magic, QByteArray("BM"));
    // A negative BMP height marks rows stored top-down, so only its magnitude is compared.
    QCOMPARE(QSize(header.width, std::abs(header.height)), size);
    QCOMPARE(int(header.bitsPerPixel), bitsPerPixel);
    QCOMPARE(header.compression, 0u); // BI_RGB

    QImageReader reader(path);
    // The reader must also recognise the content itself as BMP, not only the header fields.
    QCOMPARE(reader.format(), QByteArray("bmp"));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), size);
}

void tst_Images::icons_useAtMostSixteenColours()
{
    for (const QString &path : {programIconPath, aboutIconPath}) {
        const QImage image(path);
        QCOMPARE(image.format(), QImage::Format_Indexed8);
        QVERIFY(image.colorCount() <= 16);
    }
    // Two different pictures.
    QVERIFY(QImage(programIconPath) != QImage(aboutIconPath));
}

void tst_Images::icons_haveTransparentGroundOnly()
{
    for (const QPixmap &pixmap : {programIconPixmap(), aboutIconPixmap()}) {
        QCOMPARE(pixmap.size(), QSize(32, 32));
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0); // the corner is ground
        // Counts fully opaque pixels; more than 200 of the 32 x 32 = 1024 are required.
        int opaque = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                opaque += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
        QVERIFY2(opaque > 200, qPrintable(QString::number(opaque))); // a drawing, not a blank
    }
    // The QIcon loaders must yield icons as well as the pixmaps.
    QVERIFY(!programIcon().isNull());
    QVERIFY(!aboutIcon().isNull());
}

void tst_Images::banner_loadsAsStored()
{
    const QImage banner = bannerImage();
    QCOMPARE(banner.size(), QSize(640, 192));
    // The banner's 24-bit pixels must load with no alpha channel.
    QVERIFY(!banner.hasAlphaChannel());
}

QTEST_MAIN(tst_Images)
#include "tst_images.moc"
