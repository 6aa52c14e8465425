#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace corvane {

// Resource paths of the pictures, for code that wants the raw files.
inline const QString bannerPath = QStringLiteral(":/corvane/images/banner.bmp");
inline const QString programIconPath = QStringLiteral(":/corvane/images/megaphone.bmp");
inline const QString aboutIconPath = QStringLiteral(":/corvane/images/loudspeaker.bmp");

// The start-up banner, 640 x 192, exactly as stored.
QImage bannerImage();

// The 32 x 32 megaphone of the program (main window, splash, About dialog's
// picture box) and the 32 x 32 loudspeaker of the About dialog's title bar.
// The icons are stored on a teal ground that the drawing never uses; these
// helpers turn it transparent.
QPixmap programIconPixmap();
QPixmap aboutIconPixmap();
QIcon programIcon();
QIcon aboutIcon();

// The recorder windows' icon, a red recording dot on a dark disc, drawn
// rather than shipped, at any size (the desktop menu wants larger ones).
QImage recorderIconImage(int size);
QIcon recorderIcon();

} // namespace corvane
