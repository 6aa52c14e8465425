/*
 * Measures how late each scheduled second fires and reduces the recorded lists to summaries.
 * LatenessLane keeps its table filled with the next ten clock texts and forwards only changed
 * clock labels to its runner. Each openAt turns the opened name back into its second and compares
 * that with the current local time to get a lateness. It records that lateness, then refills the
 * table from the following second.
 */
#include "latency.h"

#include "clocktext.h"
#include "playjournal.h"

#include <QTime>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace corvane::bench {

namespace {

constexpr qint64 UsPerSecond = 1'000'000;
constexpr qint64 UsPerDay = 86'400 * UsPerSecond;

} // namespace

qint64 localMicrosOfDay(int offsetFromUtcSeconds)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const qint64 us = std::chrono::duration_cast<std::chrono::microseconds>(now).count()
        + offsetFromUtcSeconds * UsPerSecond;
    // The double modulo keeps the result in [0, UsPerDay) even when the sum is negative: -1
    // becomes UsPerDay - 1.
    return ((us % UsPerDay) + UsPerDay) % UsPerDay;
}

LatenessLane::LatenessLane(int offsetFromUtc)
    : m_offset(offsetFromUtc)
{
    // The first window starts at the second after the current one, so a second already under way
    // is never scheduled.
    fillFrom(secondOfDay(clockText(QTime::currentTime())) + 1);
}

void LatenessLane::showClock(const QString &text)
{
    // The runner only hears of changed texts; a repeated label is ignored.
    if (text == m_label)
        return;
    m_label = text;
    m_runner.clockChanged(text);
}

void LatenessLane::reportTo(PlayJournal &journal, const Clock &clock)
{
    m_journal = &journal;
    m_runner.reportTo(journal, clock);
}

void LatenessLane::openAt(const QString &name, TimePoint)
{
    const int second = secondOfDay(name);
    qint64 late = localMicrosOfDay(m_offset) - second * UsPerSecond;
    late = ((late % UsPerDay) + UsPerDay) % UsPerDay;
    // Wraps across midnight. Second 86399 opened at 00:00:00.010 gives 10 ms. An open 3 ms early
    // first comes out as UsPerDay - 3000 µs and is shifted here to -3000 µs.
    if (late > UsPerDay / 2) // before the second: would show as negative
        late -= UsPerDay;
    if (m_lateMs)
        m_lateMs->push_back(double(late) / 1000.0);
    if (m_journal) {
        PlayJournal *journal = m_journal;
        // The pointer is copied into the lambda, and the journal is the timer's context, so the
        // call is dropped if the journal is destroyed first.
        QTimer::singleShot(50, Qt::PreciseTimer, journal, [journal] { journal->soundReachedOutput(); });
    }
    fillFrom(second + 1);
}

void LatenessLane::fillFrom(int second)
{
    for (int i = 0; i < 10; ++i) {
        const QString text = clockTextOfSecond(second + i);
        m_table.setField(ScheduleTable::FirstMusicTime + i, text);
        m_table.setField(ScheduleTable::FirstMusicPath + i, text);
    }
}

double percentileInterpolated(const std::vector<double> &sorted, double p)
{
    if (sorted.empty())
        return 0.0;
    // With 5 values and p = 90, position is 3.6, so the result is sorted[3] + 0.6 * (sorted[4] -
    // sorted[3]).
    const double position = p / 100.0 * double(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(position));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (position - double(below)) * (sorted[above] - sorted[below]);
}

double percentileNearestRank(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * double(values.size())));
    // The clamp turns rank 0 (p = 0) into the first value. With 20 values, p = 95 gives rank 19,
    // which is index 18.
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

double maximum(const std::vector<double> &values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

LatenessSummary summarize(std::vector<double> values)
{
    LatenessSummary s;
    // Sorts its own copy, because percentileInterpolated expects sorted input.
    std::sort(values.begin(), values.end());
    s.n = values.size();
    if (values.empty())
        return s;
    s.p50 = percentileInterpolated(values, 50);
    s.p90 = percentileInterpolated(values, 90);
    s.p99 = percentileInterpolated(values, 99);
    s.max = values.back();
    double sum = 0;
    for (double v : values)
        sum += v;
    s.mean = sum / double(values.size());
    return s;
}

} // namespace corvane::bench
