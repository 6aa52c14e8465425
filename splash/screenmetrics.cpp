/*
 * Builds the twip measures from the virtual geometry() and logicalDpi(), asking for both on each
 * call so every result reflects the screen of that moment.
 */
#include "screenmetrics.h"

#include "twips.h"

namespace corvane {

int ScreenMetrics::widthTwips() const
{
    return pixelsToTwips(geometry().width(), logicalDpi());
}

int ScreenMetrics::heightTwips() const
{
    return pixelsToTwips(geometry().height(), logicalDpi());
}

int ScreenMetrics::toPixels(int twips) const
{
    return twipsToPixels(twips, logicalDpi());
}

int ScreenMetrics::toTwips(int pixels) const
{
    return pixelsToTwips(pixels, logicalDpi());
}

} // namespace corvane
