#pragma once

#include <QByteArrayView>

namespace corvane {

// Peak level of a block of interleaved signed 16-bit little-endian samples,
// 0.0 (silence) to 1.0 (full scale). A trailing odd byte is ignored.
float peakLevelInt16(QByteArrayView pcm);

// The level on a meter scale: 0.0 at `floorDb` dBFS and below, 1.0 at 0 dBFS,
// linear in decibels between.
float meterPosition(float peak, float floorDb = -60.0f);

} // namespace corvane
