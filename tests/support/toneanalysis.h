#pragma once

#include <QList>

#include <span>

namespace corvane::testsupport {

// Samples are mono floats in [-1, 1] (see AudioCapture::mono()).
using Samples = std::span<const float>;

// Level of a frequency in a window, in dBFS of a sine's peak: a full-scale
// sine of exactly that frequency gives 0 dB, one at half amplitude -6 dB.
// Goertzel over the whole window with a Hann window, so neighbouring tones
// a few tens of hertz away leak little. Returns -200 for an empty window.
double toneLevelDb(Samples window, double frequency, int sampleRate);

// RMS level in dBFS, where a full-scale square wave is 0 dB (so a full-scale
// sine is -3.01 dB). Returns -200 for silence or an empty window.
double rmsDb(Samples window);

// Peak absolute sample in dBFS. Returns -200 for silence.
double peakDb(Samples window);

// The first window (of windowFrames, stepped by hopFrames) from `from` on in
// which the tone stands at least minDb; returns its first frame, or -1.
qsizetype findTone(Samples samples, double frequency, int sampleRate, double minDb,
                   qsizetype from = 0, qsizetype windowFrames = 2048, qsizetype hopFrames = 256);

// The first frame from `from` on whose absolute value reaches the threshold
// (dBFS of peak); -1 when none does.
qsizetype firstAudibleFrame(Samples samples, double thresholdDb, qsizetype from = 0);

// The last frame at or after `from` whose absolute value reaches the
// threshold; -1 when none does.
qsizetype lastAudibleFrame(Samples samples, double thresholdDb, qsizetype from = 0);

} // namespace corvane::testsupport
