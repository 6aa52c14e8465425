#pragma once

// Lateness measurement shared by the benchmarks: a player that notes how
// late after the start of its second each scheduled open goes out, and the
// percentiles the summaries print.

#include "player.h"
#include "schedulerunner.h"
#include "scheduletable.h"

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <vector>

namespace corvane {
class Clock;
class PlayJournal;
} // namespace corvane

namespace corvane::bench {

// Microseconds since local midnight. Local time differs from UTC by whole
// seconds, so the offset read once at start is enough for a short run.
qint64 localMicrosOfDay(int offsetFromUtcSeconds);

// One design under test: a clock label that passes on changed texts only, a
// runner over its own table, which schedules every coming second (music
// times and path fields hold the next ten clock texts, so the name opened
// tells which second fired), and itself as the player. Each open notes its
// lateness, in ms after its second, into the list given to recordInto(),
// and moves the window on.
class LatenessLane final : public Player
{
public:
    explicit LatenessLane(int offsetFromUtc);

    void showClock(const QString &text);

    // Where the lateness of each open goes from now on; nowhere while null.
    void recordInto(std::vector<double> *lateMs) { m_lateMs = lateMs; }

    // Logs as corvane does: the runner reports each open to `journal`
    // before it goes out (so its cost is in the lateness), and the player's
    // word that the sound reached the output follows 50 ms later, which
    // writes the play's line.
    void reportTo(PlayJournal &journal, const Clock &clock);

    void stop() override { }
    void openAt(const QString &name, TimePoint soundAt) override;

private:
    void fillFrom(int second);

    int m_offset;
    std::vector<double> *m_lateMs = nullptr;
    PlayJournal *m_journal = nullptr;
    ScheduleTable m_table;
    ScheduleRunner m_runner{m_table, *this};
    QString m_label;
};

// Percentile of sorted values, interpolated linearly between the two
// nearest ranks (the usual definition, as in numpy's default); 0 when empty.
double percentileInterpolated(const std::vector<double> &sorted, double p);

// Nearest-rank percentile: the smallest value with at least p % of the
// values at or below it; 0 when empty.
double percentileNearestRank(std::vector<double> values, double p);

// The largest value; 0 when empty.
double maximum(const std::vector<double> &values);

struct LatenessSummary
{
    std::size_t n = 0;
    double p50 = 0, p90 = 0, p99 = 0, max = 0, mean = 0;
};

// Count, mean, interpolated percentiles and maximum of the values.
LatenessSummary summarize(std::vector<double> values);

} // namespace corvane::bench
