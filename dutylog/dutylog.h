#pragma once

#include "dutyentry.h"

#include <QList>

namespace corvane {

// Where the parts that sound calls and record programmes report what they
// did: the schedule runner, manual play, the emergency call, 停号 and the
// recorder controller. Each event is reported once, when its outcome is
// known, with the time its command went out (see PlayJournal for plays,
// whose outcome comes from the player a moment later).
//
// write() returns at once: it never waits for a disk and never throws, and
// a log that cannot be written never stops or delays the caller. It may be
// called from any thread.
class DutyLog
{
public:
    virtual ~DutyLog() = default;
    virtual void write(const DutyEntry &entry) = 0;
};

// Keeps what is written in memory, in order: the log of tests, and of a
// program run without a data folder.
class MemoryDutyLog final : public DutyLog
{
public:
    void write(const DutyEntry &entry) override { m_entries.append(entry); }
    const QList<DutyEntry> &entries() const { return m_entries; }
    void clear() { m_entries.clear(); }

private:
    QList<DutyEntry> m_entries;
};

} // namespace corvane
