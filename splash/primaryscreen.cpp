/*
 * Reads the primary screen from Qt on every call, falling back to 1024 x 768 pixels and 96 DPI
 * when there is no screen or its DPI is not positive.
 */
#include "primaryscreen.h"

#include <QGuiApplication>
#include <QScreen>

namespace corvane {

QRect PrimaryScreen::geometry() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

qreal PrimaryScreen::logicalDpi() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

} // namespace corvane
