#pragma once

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <chrono>

namespace corvane {

// Shows the launcher that starts a program again (corvane-launcher
// --restart) that the program's event loop still runs. The modification
// time of a small hidden file in the data folder (".corvane.heartbeat" for
// corvane, beside ".corvane.lock") is set to now when the heartbeat is made
// and then every Interval, from a timer of the thread that makes it: the
// main thread, whose event loop is the one watched. A stuck event loop, or a
// stopped process, leaves the time as it was; the launcher ends a program
// whose file has not changed for a while and starts it again.
//
// Only a change of the time counts, never its value: a clock set back or
// forward moves the time with it and still reads as a beat. The file holds
// nothing.
class Heartbeat
{
public:
    static constexpr std::chrono::milliseconds Interval{5000};

    // Beats at once, then every `interval` from the current thread's event
    // loop.
    Heartbeat(const QString &dir, const QString &program, std::chrono::milliseconds interval = Interval);
    Heartbeat(const Heartbeat &) = delete;
    Heartbeat &operator=(const Heartbeat &) = delete;

    QString path() const { return m_path; }

    // Sets the file's time to now, creating the file when it is missing.
    // It never opens an existing file, so whatever is there (a FIFO, a
    // device) cannot block it. False when the time could not be set (a
    // read-only folder): errorString() says why; the first failure in a row
    // is also warned about on the log.
    bool beat();
    QString errorString() const { return m_error; }

private:
    QString m_path;
    QByteArray m_encodedPath;
    QString m_error;
    QTimer m_timer;
};

} // namespace corvane
