/*
 * Measures levels in spans of mono float samples, in dB where 1.0 is 0 dB and anything at or below
 * zero falls to -200. toneLevelDb is a single-bin Goertzel filter over a Hann-weighted window, and
 * rmsDb and peakDb work on the samples directly. findTone slides toneLevelDb across the samples to
 * find where a tone starts. firstAudibleFrame and lastAudibleFrame compare each sample against a
 * threshold converted from dB to a linear value.
 */
#include "toneanalysis.h"

#include <cmath>
#include <numbers>

namespace corvane::testsupport {

namespace {

// Returned for silence, empty or too-short input, and the tests compare against exactly this
// value.
constexpr double kFloor = -200.0;

double toDb(double linear)
{
    return linear > 0.0 ? 20.0 * std::log10(linear) : kFloor;
}

} // namespace

double toneLevelDb(Samples window, double frequency, int sampleRate)
{
    const size_t n = window.size();
    // The Hann weight below divides by n - 1, so a window needs at least two samples.
    if (n < 2 || sampleRate <= 0)
        return kFloor;
    // Goertzel coefficient 2cos(2πf/fs); for 1000 Hz at 48 kHz the angle is about 0.1309 rad and
    // the coefficient about 1.983.
    const double coeff = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / sampleRate);
    double s1 = 0.0;
    double s2 = 0.0;
    double weightSum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        // The Hann weight is 0 at both ends of the window and 1 at its middle; weightSum later
        // scales the result back to the sine's amplitude.
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n - 1));
        weightSum += w;
        const double s0 = window[i] * w + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The squared magnitude of the DFT term at the asked frequency, taken from the last two filter
    // states.
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    if (power <= 0.0 || weightSum <= 0.0)
        return kFloor;
    // A sine of amplitude A gives |X| = A * sum(w) / 2 at its own frequency.
    return toDb(2.0 * std::sqrt(power) / weightSum);
}

double rmsDb(Samples window)
{
    if (window.empty())
        return kFloor;
    double sum = 0.0;
    for (float s : window)
        sum += double(s) * double(s);
    return toDb(std::sqrt(sum / double(window.size())));
}

double peakDb(Samples window)
{
    float peak = 0.0f;
    for (float s : window)
        peak = std::max(peak, std::abs(s));
    return toDb(peak);
}

qsizetype findTone(Samples samples, double frequency, int sampleRate, double minDb,
                   qsizetype from, qsizetype windowFrames, qsizetype hopFrames)
{
    const auto total = qsizetype(samples.size());
    if (from < 0)
        from = 0;
    if (hopFrames < 1)
        hopFrames = 1;
    // Only windows that fit whole are examined, so a tail shorter than windowFrames is never
    // tested, and input shorter than one window gives -1.
    for (qsizetype start = from; start + windowFrames <= total; start += hopFrames) {
        if (toneLevelDb(samples.subspan(size_t(start), size_t(windowFrames)), frequency, sampleRate) >= minDb)
            return start;
    }
    return -1;
}

qsizetype firstAudibleFrame(Samples samples, double thresholdDb, qsizetype from)
{
    // The dB threshold as a linear amplitude: -40 dB gives 0.01 and -60 dB gives 0.001.
    const float threshold = float(std::pow(10.0, thresholdDb / 20.0));
    for (qsizetype i = std::max<qsizetype>(from, 0); i < qsizetype(samples.size()); ++i) {
        if (std::abs(samples[size_t(i)]) >= threshold)
            return i;
    }
    return -1;
}

qsizetype lastAudibleFrame(Samples samples, double thresholdDb, qsizetype from)
{
    const float threshold = float(std::pow(10.0, thresholdDb / 20.0));
    // Scans backward from the last sample and stops at `from`, so the answer is never before
    // `from`.
    for (qsizetype i = qsizetype(samples.size()) - 1; i >= std::max<qsizetype>(from, 0); --i) {
        if (std::abs(samples[size_t(i)]) >= threshold)
            return i;
    }
    return -1;
}

} // namespace corvane::testsupport
