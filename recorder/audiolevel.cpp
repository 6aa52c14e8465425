/*
 * Measures the peak of a block of 16-bit PCM as 0 to 1 and maps that peak onto a meter scale that
 * is linear in decibels.
 */
#include "audiolevel.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace corvane {

float peakLevelInt16(QByteArrayView pcm)
{
    const qsizetype samples = pcm.size() / 2;
    const auto *bytes = reinterpret_cast<const uchar *>(pcm.data());
    int peak = 0;
    for (qsizetype i = 0; i < samples; ++i) {
        const int v = qFromLittleEndian<qint16>(bytes + 2 * i);
        // -32768 has no positive counterpart; count it as full scale.
        peak = std::max(peak, v < 0 ? -v : v);
    }
    return std::min(1.0f, peak / 32767.0f);
}

float meterPosition(float peak, float floorDb)
{
    if (!(peak > 0.0f))
        return 0.0f;
    const float db = 20.0f * std::log10(peak);
    if (db <= floorDb)
        return 0.0f;
    // With the default floor, a peak of 0.1 is -20 dBFS, which gives 1 - (-20 / -60), about 0.67
    // of the meter.
    return std::min(1.0f, 1.0f - db / floorDb);
}

} // namespace corvane
