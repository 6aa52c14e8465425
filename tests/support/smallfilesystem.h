#pragma once

#include <QString>
#include <QTest>

namespace corvane::testsupport {

// The small file system that tools/with-small-fs.sh mounts for a test
// registered with SMALL_FS: a tmpfs of its own, so that filling it gives a
// real "no space left on device" to the code under test, not a mock.
//
// Each object owns a fresh folder on that file system and may fill the
// rest of the space with a filler file; both go away with the object.
class SmallFileSystem
{
public:
    SmallFileSystem();
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    // Empty when the test runs on its small file system; otherwise a
    // sentence saying why not.
    static QString problem();

    // A folder of this object's own on the small file system.
    QString dir() const { return m_dir; }

    // Takes all free space but about `leaveBytes` (rounded up to whole
    // pages). Returns false when the filler could not be written.
    bool fill(qint64 leaveBytes = 0);
    // Frees the space fill() took.
    void unfill();
    qint64 freeBytes() const;

private:
    QString m_root;
    QString m_dir;
    QString m_filler;
};

} // namespace corvane::testsupport

// Fails the current test loudly when it does not run on its small file
// system (it was not started through tools/with-small-fs.sh).
#define CORVANE_REQUIRE_SMALL_FS()                                                  \
    do {                                                                            \
        const QString corvaneFsProblem_ = corvane::testsupport::SmallFileSystem::problem(); \
        if (!corvaneFsProblem_.isEmpty())                                           \
            QFAIL(qPrintable(corvaneFsProblem_));                                   \
    } while (false)
