#pragma once

#include "posixfile.h"

#include <QString>

namespace corvane {

// One running program of a kind per data folder. The first start takes an
// exclusive lock on a small file in the folder (".corvane.lock" for
// corvane) and holds it while it runs; a second start in the same folder finds it taken. The
// lock belongs to the open file, so the kernel releases it when the holder
// ends in any way, a crash or kill -9 included: a lock is never left
// behind, only the harmless file.
class InstanceLock
{
public:
    enum class State {
        Acquired,      // this process runs alone in the folder
        HeldElsewhere, // another process holds the lock
        Unavailable,   // the lock file could not be opened (see errorString)
    };

    // Tries at once, without waiting, to lock ".<program>.lock" in `dir`.
    // When the file cannot be opened (a read-only folder), says so on the
    // log and leaves the state Unavailable: the program then runs without
    // the check rather than not at all.
    InstanceLock(const QString &dir, const QString &program);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Lets the lock go (the file stays): another program may take it now.
    void release();
    // Tries once more, without waiting, after release() or a start that
    // found the lock held elsewhere; true when this process holds it now.
    bool tryAgain();

    State state() const { return m_state; }
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }

    // What the operator is told when the lock is held elsewhere: that
    // `program` (its name as the desktop menu shows it, such as "放号程序")
    // already runs in the folder, and which folder.
    QString alreadyRunningMessage(const QString &program) const;

private:
    void acquire(const QString &program);

    QString m_program;
    QString m_dir;
    QString m_path;
    QString m_error;
    State m_state = State::Unavailable;
    FileDescriptor m_file;
};

} // namespace corvane
