#pragma once

#include "dutylog.h"

#include <QLoggingCategory>
#include <QObject>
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
//
// Lines still waiting when the program ends (the destructor tries once more,
// for a moment) are counted in log/.unwritten, a small file made ahead
// while writing works and then only rewritten in place, so a full disk can
// still take the count; when log/ itself cannot be written, the count goes
// to .dutylog-unwritten in the data folder. The next start reports that
// count as one "lost" line of its own, before anything else.
//
// Whether the log can be written is observable: writeFailed() when writing
// starts failing, with the reason, recovered() when it works again (both
// queued to the thread the object lives in), and status().lastError.
class DutyLogFile final : public QObject, public DutyLog
{
    Q_OBJECT
public:
    static constexpr int MaxWaitingLines = 1000;
    static constexpr std::chrono::seconds RetryInterval{30};

    explicit DutyLogFile(const QString &dataDir, QObject *parent = nullptr);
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

    // Where the count of lines lost at the program's end is kept.
    static QString unwrittenCountFile(const QString &dataDir);
    static QString unwrittenCountFallbackFile(const QString &dataDir);

signals:
    // The log cannot be written (a full disk, no permission, log/ is a
    // file): lines wait. Emitted once when the failure starts.
    void writeFailed(const QString &reason);
    // The log is written again; what waited is in it.
    void recovered();

private:
    struct Shared;
    QString m_dataDir;
    std::shared_ptr<Shared> m_shared;
};

} // namespace corvane
