#pragma once

#include <QtMath>

namespace corvane {

// Window geometry is laid out in twips, 1/1440 inch. At a logical DPI of 96
// one pixel is 15 twips.
inline int twipsToPixels(int twips, qreal logicalDpi)
{
    return qRound(twips * logicalDpi / 1440.0);
}

inline int pixelsToTwips(int pixels, qreal logicalDpi)
{
    return qRound(pixels * 1440.0 / logicalDpi);
}

} // namespace corvane
