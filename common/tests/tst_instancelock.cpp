/*
 * Exercises a lock taken on a file named .<program>.lock inside a folder, so one program runs once
 * per folder. The first InstanceLock there reaches Acquired, while a later one for the same
 * program and folder reports HeldElsewhere without an error text. A missing folder yields
 * Unavailable and a warning naming the lock file. A lock file left on disk blocks nothing, and
 * after its holder dies the next lock gets it and writes its own process id into the file. release
 * and tryAgain let two holders pass the lock back and forth.
 */
#include "instancelock.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvane;
using State = InstanceLock::State;

class tst_InstanceLock : public QObject
{
    Q_OBJECT
private slots:
    void secondStartInTheFolder_findsItHeld();
    void otherProgramOrOtherFolder_doNotCollide();
    void holderKilled_lockIsFree();
    void fileLeftBehind_doesNotBlock();
    void folderMissing_isUnavailable();
    void message_namesProgramAndFolder();
    void releasedAndTriedAgain_passesBetweenTwoHolders();
};

void tst_InstanceLock::secondStartInTheFolder_findsItHeld()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        // Both locks live in this scope, so leaving it destroys them and frees the lock for the
        // lock taken after the block.
        InstanceLock first(dir.path(), QStringLiteral("corvane"));
        QCOMPARE(first.state(), State::Acquired);
        QCOMPARE(first.path(), dir.filePath(QStringLiteral(".corvane.lock")));
        // A second lock on its own open file, as a second process has.
        InstanceLock second(dir.path(), QStringLiteral("corvane"));
        QCOMPARE(second.state(), State::HeldElsewhere);
        // Finding the lock held is an expected outcome, not a failure, so no error text is set for
        // it.
        QVERIFY(second.errorString().isEmpty());
    }
    // Ended normally: the next start runs.
    InstanceLock next(dir.path(), QStringLiteral("corvane"));
    QCOMPARE(next.state(), State::Acquired);
}

void tst_InstanceLock::otherProgramOrOtherFolder_doNotCollide()
{
    QTemporaryDir one, two;
    QVERIFY(one.isValid() && two.isValid());
    InstanceLock corvane(one.path(), QStringLiteral("corvane"));
    // Same folder, different program name: a different lock file, so both are acquired.
    InstanceLock quenlix(one.path(), QStringLiteral("quenlix"));
    // Same program in another folder gets its own lock file, so the folder is part of what must
    // differ.
    InstanceLock elsewhere(two.path(), QStringLiteral("corvane"));
    QCOMPARE(corvane.state(), State::Acquired);
    QCOMPARE(quenlix.state(), State::Acquired);
    QCOMPARE(elsewhere.state(), State::Acquired);
    InstanceLock secondQuenlix(one.path(), QStringLiteral("quenlix"));
    QCOMPARE(secondQuenlix.state(), State::HeldElsewhere);
}

// A corvane killed with SIGKILL (or crashed) runs no clean-up: the kernel
// frees its lock all the same.
void tst_InstanceLock::holderKilled_lockIsFree()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The pipe makes the parent wait until the child has tried the lock; the child sends 'A' if it
    // acquired it and 'X' otherwise.
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(ready[0]);
        InstanceLock held(dir.path(), QStringLiteral("corvane"));
        const char state = held.state() == State::Acquired ? 'A' : 'X';
        (void)!::write(ready[1], &state, 1);
        // The child keeps the lock by never returning; only the SIGKILL below ends it.
        for (;;)
            ::pause();
    }
    // The child never ends by itself: it goes whatever this test finds.
    auto reap = qScopeGuard([child] {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    });
    ::close(ready[1]);
    char state = 0;
    // This read blocks until the child has written its state byte, so the lock is settled before
    // the checks below.
    QCOMPARE(::read(ready[0], &state, 1), ssize_t(1));
    ::close(ready[0]);
    QCOMPARE(state, 'A');

    {
        // While the child is alive, a lock taken in this process finds the lock held.
        InstanceLock second(dir.path(), QStringLiteral("corvane"));
        QCOMPARE(second.state(), State::HeldElsewhere);
    }
    // The kill and reap are done by hand below, with their results checked, so the guard must not
    // kill and wait a second time.
    reap.dismiss();
    QCOMPARE(::kill(child, SIGKILL), 0);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // WIFSIGNALED shows the child died from the signal rather than exiting, so none of its own
    // clean-up ran.
    QVERIFY(WIFSIGNALED(status));

    InstanceLock next(dir.path(), QStringLiteral("corvane"));
    QCOMPARE(next.state(), State::Acquired);
    QFile file(next.path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file now holds this process's id, written by the new holder over whatever the dead child
    // left; trimmed drops the line end.
    QCOMPARE(file.readAll().trimmed().toLongLong(), static_cast<qint64>(::getpid()));
}

void tst_InstanceLock::fileLeftBehind_doesNotBlock()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile stale(dir.filePath(QStringLiteral(".corvane.lock")));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    // A file with some process id in it, yet no process holds a lock on it: it must not count as
    // held.
    stale.write("4242\n");
    stale.close();
    InstanceLock lock(dir.path(), QStringLiteral("corvane"));
    QCOMPARE(lock.state(), State::Acquired);
}

void tst_InstanceLock::folderMissing_isUnavailable()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The expected warning is registered before the constructor runs, because the warning is
    // emitted while constructing; the pattern requires the lock file's path under gone.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Cannot lock .*gone/\\.corvane\\.lock")));
    InstanceLock lock(dir.filePath(QStringLiteral("gone")), QStringLiteral("corvane"));
    QCOMPARE(lock.state(), State::Unavailable);
    QVERIFY(!lock.errorString().isEmpty());
}

void tst_InstanceLock::message_namesProgramAndFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const InstanceLock lock(dir.path(), QStringLiteral("corvane"));
    // The given program name must open the text, followed by a fixed sentence.
    const QString text = lock.alreadyRunningMessage(QStringLiteral("放号程序"));
    QVERIFY2(text.startsWith(QStringLiteral("放号程序已经在这个文件夹中运行")), qPrintable(text));
    // The folder must appear in native separators on a line of its own, with a line break on
    // either side.
    QVERIFY2(text.contains(u'\n' + QDir::toNativeSeparators(dir.path()) + u'\n'), qPrintable(text));
}

// The hand-over of the calls: one holder lets the lock go, the other takes
// it, and back; neither holds it while the other does.
void tst_InstanceLock::releasedAndTriedAgain_passesBetweenTwoHolders()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    InstanceLock service(dir.path(), QStringLiteral("corvane"));
    InstanceLock window(dir.path(), QStringLiteral("corvane"));
    QCOMPARE(service.state(), State::Acquired);
    QCOMPARE(window.state(), State::HeldElsewhere);
    // A holder that is not acquired fails tryAgain while the other still holds the lock.
    QVERIFY(!window.tryAgain());
    service.release();
    // After release the state is only required not to be Acquired; the exact state is not checked.
    QVERIFY(service.state() != State::Acquired);
    QVERIFY(window.tryAgain());
    QCOMPARE(window.state(), State::Acquired);
    // Failing tryAgain leaves the loser in HeldElsewhere.
    QVERIFY(!service.tryAgain());
    QCOMPARE(service.state(), State::HeldElsewhere);
    // Trying again while holding it changes nothing.
    QVERIFY(window.tryAgain());
    window.release();
    // Once window releases, service can take the lock back, closing the round trip.
    QVERIFY(service.tryAgain());
}

QTEST_GUILESS_MAIN(tst_InstanceLock)
#include "tst_instancelock.moc"
