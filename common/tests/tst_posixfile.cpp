// The POSIX layer under the writers and readers: a descriptor is closed
// once, all bytes go out or the failure says how many did, a signal does
// not break an open, a folder sync names its failure, and errno reads the
// same everywhere. The full disk is a real small file system (SMALL_FS).
#include "fileerror.h"
#include "posixfile.h"

#include "blockguard.h"
#include "smallfilesystem.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace corvane;
using corvane::testsupport::BlockGuard;
using corvane::testsupport::SmallFileSystem;

namespace {

// F_GETFD fails on a descriptor that is not open, so this tells open from closed without changing
// the descriptor.
bool isOpenDescriptor(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

// Returns an empty array when the file cannot be opened; waitUntilInOpen relies on that to keep
// polling.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Bytes cycle through 23 letters, 'a' to 'w'. Since 4096 % 23 is not 0, a block written at an
// offset shifted by 4096 would compare different; at k = 25, for example, the byte is 'c'.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype k = 0; k < size; ++k)
        bytes[k] = char('a' + k % 23);
    return bytes;
}

// Atomic because the signal handler increments it while another thread reads it.
std::atomic<int> signalsCaught {0};

void countSignal(int)
{
    ++signalsCaught;
}

// SIGUSR1 interrupts a blocking system call with EINTR (no SA_RESTART)
// while the object lives.
class InterruptingSignal
{
public:
    InterruptingSignal()
    {
        struct sigaction action = {};
        action.sa_handler = &countSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        ::sigaction(SIGUSR1, &action, &m_old);
    }
    ~InterruptingSignal() { ::sigaction(SIGUSR1, &m_old, nullptr); }
    // Copying is deleted so that only one object ever restores the saved handler.
    InterruptingSignal(const InterruptingSignal &) = delete;
    InterruptingSignal &operator=(const InterruptingSignal &) = delete;

private:
    struct sigaction m_old = {};
};

// Waits until the thread `tid` of this process sits in openat(2), as the
// kernel tells in /proc.
bool waitUntilInOpen(pid_t tid)
{
    // For a blocked thread, this /proc file starts with the number of the system call it sits in.
    const QString path = QStringLiteral("/proc/self/task/%1/syscall").arg(tid);
    // The trailing space keeps a number from matching the first digits of a longer number.
    const QByteArray openat = QByteArray::number(SYS_openat) + ' ';
    // After 10000 ms the wait gives up and returns false, so the caller sends no signal rather
    // than waiting for ever.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (contentOf(path).startsWith(openat))
            return true;
        std::this_thread::yield();
    }
    return false;
}

} // namespace

class tst_PosixFile : public QObject
{
    Q_OBJECT

private slots:
    void descriptor_closesWhatItHoldsOnce();
    void descriptor_moveHandsOverAndClosesTheOldOne();
    void openFile_goesOnAfterASignal();
    void writeAllAt_writesAtTheOffset_data();
    void writeAllAt_writesAtTheOffset();
    void writeAllAt_failureSaysWhatWentOut();
    void writeAllAt_fullDisk_keepsWhatFitAndSaysHowMuch();
    void syncFolder_namesItsFailure_data();
    void syncFolder_namesItsFailure();
    void errorText_sameWordsInBothForms_data();
    void errorText_sameWordsInBothForms();
};

void tst_PosixFile::descriptor_closesWhatItHoldsOnce()
{
    int fd = -1;
    {
        const FileDescriptor file = openFile("/dev/null", O_RDONLY | O_CLOEXEC);
        QVERIFY(file);
        fd = file.get();
        QVERIFY(isOpenDescriptor(fd));
    }
    QVERIFY(!isOpenDescriptor(fd));

    FileDescriptor file = openFile("/dev/null", O_RDONLY | O_CLOEXEC);
    fd = file.get();
    // close returns 0 on success, and again when the object holds nothing, as the next check
    // shows.
    QCOMPARE(file.close(), 0);
    QVERIFY(!file.isOpen());
    QVERIFY(!isOpenDescriptor(fd));
    QCOMPARE(file.close(), 0); // nothing left to close

    // Given up, the descriptor stays open for whoever took it.
    FileDescriptor given = openFile("/dev/null", O_RDONLY | O_CLOEXEC);
    // release hands the descriptor back and empties the object, so assigning an empty
    // FileDescriptor next closes nothing.
    const int taken = given.release();
    QVERIFY(!given.isOpen());
    given = FileDescriptor();
    QVERIFY(isOpenDescriptor(taken));
    ::close(taken);
}

void tst_PosixFile::descriptor_moveHandsOverAndClosesTheOldOne()
{
    FileDescriptor first = openFile("/dev/null", O_RDONLY | O_CLOEXEC);
    const int fd = first.get();
    // A move constructor leaves the source empty while the descriptor number travels unchanged.
    FileDescriptor second(std::move(first));
    QVERIFY(!first.isOpen());
    QCOMPARE(second.get(), fd);

    FileDescriptor third = openFile("/dev/zero", O_RDONLY | O_CLOEXEC);
    const int replaced = third.get();
    // The move assignment closes the /dev/zero descriptor held by third before taking over fd.
    third = std::move(second);
    QVERIFY(!second.isOpen());
    QCOMPARE(third.get(), fd);
    QVERIFY(!isOpenDescriptor(replaced));
    QVERIFY(isOpenDescriptor(fd));
}

// An open that waits (a FIFO's writer waits for a reader) and is hit by a
// signal fails with EINTR when done by hand; openFile opens on.
void tst_PosixFile::openFile_goesOnAfterASignal()
{
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    const BlockGuard guard(30);
    const InterruptingSignal interrupting;
    // The thread handle and the kernel thread id let the helper signal this thread alone and watch
    // its system call.
    const pthread_t me = ::pthread_self();
    const pid_t myTid = ::gettid();

    // The fault it guards against: a plain open(2) gives up.
    {
        // No reader ever opens the FIFO here, so the open can only end through the signal; if the
        // wait times out, no signal is sent.
        std::thread interrupter([&] {
            if (waitUntilInOpen(myTid))
                ::pthread_kill(me, SIGUSR1);
        });
        errno = 0;
        const int fd = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
        // errno is saved right after the open, before join, which could change it.
        const int error = errno;
        interrupter.join();
        QCOMPARE(fd, -1);
        QCOMPARE(error, EINTR);
    }

    // Reset because the plain open above already counted one signal.
    signalsCaught = 0;
    FileDescriptor reader;
    std::thread interrupter([&] {
        if (!waitUntilInOpen(myTid))
            return;
        ::pthread_kill(me, SIGUSR1);
        // Waiting until the handler has run means the next openat seen is the open after the
        // signal, not the first one still in progress.
        while (signalsCaught == 0)
            std::this_thread::yield();
        // Back in the open after the signal: a reader lets it through.
        if (waitUntilInOpen(myTid))
            reader = openFile(fifo, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    });
    const FileDescriptor writer = openFile(fifo, O_WRONLY | O_CLOEXEC);
    interrupter.join();
    // Exactly one signal was caught, and the writer still opened, so openFile went on after the
    // EINTR.
    QCOMPARE(signalsCaught.load(), 1);
    QVERIFY(reader);
    QVERIFY2(writer, qPrintable(errorText(errno)));
}

void tst_PosixFile::writeAllAt_writesAtTheOffset_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("over bytes in the middle") << QByteArray("0123456789") << QByteArray("abc") << qint64(4)
                                              << QByteArray("0123abc789");
    // Writing at offset 5 in a 2-byte file leaves bytes 2 to 4 as zeros; the length 7 is given
    // because the literal contains NUL bytes.
    QTest::newRow("past the end leaves a hole of zeros")
        << QByteArray("01") << QByteArray("xy") << qint64(5) << QByteArray("01\0\0\0xy", 7);
    // An empty write succeeds, reports 0 bytes written and leaves the file as it was.
    QTest::newRow("nothing to write") << QByteArray("01") << QByteArray() << qint64(1) << QByteArray("01");
    // 3 MiB plus 7 bytes, so a lost or doubled tail at the end would change the result.
    const QByteArray large = pattern(3 * 1024 * 1024 + 7);
    QTest::newRow("several MiB at once") << QByteArray("head") << large << qint64(4) << QByteArray("head") + large;
}

void tst_PosixFile::writeAllAt_writesAtTheOffset()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, offset);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), before.size());
    }
    // Opened without O_TRUNC, so the existing bytes stay and only the range at the offset changes.
    const FileDescriptor fd = openFile(QFile::encodeName(path), O_WRONLY | O_CLOEXEC);
    QVERIFY(fd);
    qint64 written = -1;
    // Success is 0, and written reports the full length.
    QCOMPARE(writeAllAt(fd.get(), bytes, offset, &written), 0);
    QCOMPARE(written, bytes.size());
    QCOMPARE(contentOf(path), after);
}

void tst_PosixFile::writeAllAt_failureSaysWhatWentOut()
{
    const FileDescriptor readOnly = openFile("/dev/null", O_RDONLY | O_CLOEXEC);
    qint64 written = -1;
    // The failure comes back as the errno value, here EBADF for a descriptor opened read-only, and
    // written is 0 because nothing went out.
    QCOMPARE(writeAllAt(readOnly.get(), "abc", 0, &written), EBADF);
    QCOMPARE(written, 0);
}

// A write larger than the space left: the first pwrite is cut short, the
// next fails. What fit stays, and the caller learns how much it was.
void tst_PosixFile::writeAllAt_fullDisk_keepsWhatFitAndSaysHowMuch()
{
    CORVANE_REQUIRE_SMALL_FS();
    SmallFileSystem fs;
    QVERIFY(fs.fill(64 * 1024));
    const QString path = fs.dir() + QStringLiteral("/take");
    // O_EXCL makes sure the file is new, so everything in it comes from this write.
    const FileDescriptor fd = openFile(QFile::encodeName(path), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    QVERIFY(fd);
    const QByteArray bytes = pattern(1024 * 1024);
    qint64 written = -1;
    QCOMPARE(writeAllAt(fd.get(), bytes, 0, &written), ENOSPC);
    // Some bytes, but not all of them, must have gone out.
    QVERIFY2(written > 0 && written < bytes.size(), qPrintable(QString::number(written)));
    // The file holds exactly the first written bytes of the pattern, matching the count reported.
    QCOMPARE(contentOf(path), bytes.first(written));
}

void tst_PosixFile::syncFolder_namesItsFailure_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");

    // 0 means the sync succeeded.
    QTest::newRow("a folder") << QStringLiteral("folder") << 0;
    QTest::newRow("no such folder") << QStringLiteral("missing") << ENOENT;
    QTest::newRow("a file, not a folder") << QStringLiteral("file") << ENOTDIR;
    // A file in the middle of the path gives ENOTDIR, just as the file itself does.
    QTest::newRow("below a file") << QStringLiteral("file/folder") << ENOTDIR;
}

void tst_PosixFile::syncFolder_namesItsFailure()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QFile file(dir.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QCOMPARE(syncFolder(dir.filePath(name)), error);
    // The QString form and the encoded-bytes form must give the same result.
    QCOMPARE(syncFolder(QFile::encodeName(dir.filePath(name))), error);
}

void tst_PosixFile::errorText_sameWordsInBothForms_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("inSentence");
    QTest::addColumn<QString>("asWritten");

    QTest::newRow("disk full") << ENOSPC << "no space left on device" << "No space left on device";
    QTest::newRow("no permission") << EACCES << "permission denied" << "Permission denied";
    QTest::newRow("read-only") << EROFS << "read-only file system" << "Read-only file system";
    QTest::newRow("missing") << ENOENT << "no such file or directory" << "No such file or directory";
    QTest::newRow("input/output") << EIO << "input/output error" << "Input/output error";
    // An error number with no known text falls back to "error 100000" in both forms.
    QTest::newRow("not known") << 100000 << "error 100000" << "error 100000";
}

void tst_PosixFile::errorText_sameWordsInBothForms()
{
    QFETCH(int, error);
    QFETCH(QString, inSentence);
    QFETCH(QString, asWritten);
    // The lower-case form fits after a colon, as in messages like "/d/setup/timer3_2.time: no
    // space left on device".
    QCOMPARE(errorText(error), inSentence);
    QCOMPARE(errorTextAsWritten(error), asWritten);
}

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_PosixFile)
#include "tst_posixfile.moc"
