#pragma once

#include "dutylog.h"

#include <QLoggingCategory>
#include <QString>

#include <chrono>
#include <memory>

namespace corvane {

// Failures to write the log; warnings are on by default.
Q_DECLARE_LOGGING_CATEGORY(lcDutyLog)

// The duty log on disk: each entry becomes one line of
// <data folder>/log/YYYY-MM-DD.tsv (the day of the entry's own time, so an
// event at 23:59:59.990 lands in that day's file even when it is written
// after midnight). The folder is made when missing.
//
// write() only hands the entry to a worker thread and returns; the clock's
// thread never waits for the disk. The worker appends each line with a
// single write() to a file opened O_APPEND, so a line is in the file whole
// or not at all: a write cut short by a full disk is taken back. Lines that
// cannot be written (full disk, a folder that cannot be made, no
// permission) are kept, up to MaxWaitingLines, and tried again with the
// next entry and every RetryInterval; the oldest beyond that are dropped,
// and once writing works again a "lost" line says how many. Each batch is
// flushed to the disk (fdatasync), so what was logged survives a power cut.
class DutyLogFile final : public DutyLog
{
public:
    static constexpr int MaxWaitingLines = 1000;
    static constexpr std::chrono::seconds RetryInterval{30};

    explicit DutyLogFile(const QString &dataDir);
    // Tries once more to write what waits, for at most a moment, then ends
    // the worker. Lines still waiting then are lost.
    ~DutyLogFile() override;
    DutyLogFile(const DutyLogFile &) = delete;
    DutyLogFile &operator=(const DutyLogFile &) = delete;

    void write(const DutyEntry &entry) override;

    // Waits until every entry written so far has been tried at least once,
    // or `timeout` has passed; true when all were tried. For tests and the
    // end of the program; never on the clock's thread.
    bool flush(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    struct Status
    {
        qint64 linesWritten = 0;
        qint64 linesWaiting = 0; // could not be written yet, tried again later
        qint64 linesLost = 0;    // dropped
        QString lastError;       // empty while writing works
    };
    Status status() const;

    QString dataDir() const { return m_dataDir; }

private:
    struct Shared;
    QString m_dataDir;
    std::shared_ptr<Shared> m_shared;
};

} // namespace corvane
