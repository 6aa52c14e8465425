// The one writer of the system on a real file system: new and existing
// files, permissions, links written through, targets that are no regular
// files refused, several files written all or none, and a rename that fails
// after others went through put back. Full-disk cases are in
// tests/fulldisk, on a file system that really fills.
#include "filewriter.h"

#include "blockguard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvane;
using corvane::testsupport::BlockGuard;

namespace {

// The marker returned when the file cannot be opened never equals any content a test expects, so a
// missing file fails the comparison visibly.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// True only if the open, a full-length write and the flush all succeed; WriteOnly truncates a file
// that already exists.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// lstat rather than stat, so a symbolic link reports its own type and not its target's; a missing
// path gives 0, which has no type bits at all.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode;
}

// Every entry of a folder, hidden ones too: a temporary file left behind
// shows up here.
QStringList entries(const QString &dir)
{
    // Sorting by name gives a fixed order, so a listing can be compared with a literal list such
    // as {"a", "b", "c"}.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

// Creates a named pipe with 0644 before the umask; fails, among other cases, if the name is
// already taken.
bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

} // namespace

// QTest runs the private slots in declaration order; each slot ending in _data only fills the rows
// for the slot of the same name without the suffix.
class tst_FileWriter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void newFile_getsContentAndMode_data();
    void newFile_getsContentAndMode();
    void existingFile_keepsOrTakesPermissions_data();
    void existingFile_keepsOrTakesPermissions();
    void symlink_isWrittenThroughAndStays();
    void notARegularFile_isRefusedAndLeftAlone_data();
    void notARegularFile_isRefusedAndLeftAlone();
    void missingFolder_isNamed();
    void severalFiles_allReplacedInOneCommit();
    void severalFiles_oneRefused_noneChanged();
    void severalFiles_sameTargetTwice_lastWins();
    void failedRename_putsEarlierFilesBack();
    void result_namesFileAndReason();
};

// A fixed umask for the whole run makes the modes predictable: a file created without an explicit
// mode ends at 0666 & ~022 = 0644.
void tst_FileWriter::initTestCase()
{
    ::umask(022);
}

void tst_FileWriter::newFile_getsContentAndMode_data()
{
    QTest::addColumn<bool>("explicitMode");
    QTest::addColumn<int>("mode");
    // With no explicit mode the column is only the expected result, 0644 from 0666 less umask 022;
    // in the other rows it is both the mode asked for and the mode expected.
    QTest::newRow("0666 less the umask") << false << 0644;
    QTest::newRow("explicit 0600") << true << 0600;
    QTest::newRow("explicit 0640") << true << 0640;
}

void tst_FileWriter::newFile_getsContentAndMode()
{
    QFETCH(bool, explicitMode);
    QFETCH(int, mode);
    QTemporaryDir dir;
    // A non-ASCII name checks that the path reaches the file system and the folder listing
    // unchanged.
    const QString path = dir.filePath(QStringLiteral("新.time"));
    // A backslash and a CR LF line end must come back byte for byte, with no line-end translation.
    const QByteArray bytes("{\\rtf1 x}\r\n");
    const WriteResult result = explicitMode ? writeFile(path, bytes, mode_t(mode)) : writeFile(path, bytes);
    QVERIFY2(result.ok(), qPrintable(result.message()));
    QCOMPARE(readBytes(path), bytes);
    // The mask 07777 drops the type bits that lstat returns, leaving the permissions and the
    // setuid, setgid and sticky bits.
    QCOMPARE(int(modeOf(path) & 07777), mode);
    // A folder holding only the target shows that no temporary file stayed behind.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("新.time")});
}

void tst_FileWriter::existingFile_keepsOrTakesPermissions_data()
{
    QTest::addColumn<int>("before");
    // A value of -1 picks the overload without a mode; any other value is passed as the mode.
    QTest::addColumn<int>("explicitMode"); // -1: none
    QTest::addColumn<int>("after");
    // Without an explicit mode, an existing file keeps its permissions, even when they are wider
    // than 0644 or read-only; only an explicit mode replaces them.
    QTest::newRow("group-readable file stays so") << 0640 << -1 << 0640;
    QTest::newRow("world-writable file stays so") << 0666 << -1 << 0666;
    QTest::newRow("read-only file stays read-only") << 0444 << -1 << 0444;
    QTest::newRow("password file becomes owner-only") << 0644 << 0600 << 0600;
}

void tst_FileWriter::existingFile_keepsOrTakesPermissions()
{
    QFETCH(int, before);
    QFETCH(int, explicitMode);
    QFETCH(int, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    QVERIFY(writeBytes(path, "old"));
    // chmod runs after creating the file because writeBytes gives it 0666 less the umask; this
    // sets the row's starting mode exactly.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(before)) == 0);
    const WriteResult result = explicitMode < 0 ? writeFile(path, "new") : writeFile(path, "new", mode_t(explicitMode));
    QVERIFY2(result.ok(), qPrintable(result.message()));
    QCOMPARE(readBytes(path), QByteArray("new"));
    QCOMPARE(int(modeOf(path) & 07777), after);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("f")});
}

void tst_FileWriter::symlink_isWrittenThroughAndStays()
{
    // path.dat kept elsewhere and linked into the data folder, say.
    QTemporaryDir data;
    // Two separate folders let the link's folder and the target's folder be listed on their own.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("path.dat"));
    const QString link = data.filePath(QStringLiteral("path.dat"));
    QVERIFY(writeBytes(target, "old"));
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
    QVERIFY(QFile::link(target, link));

    const WriteResult result = writeFile(link, "new");
    QVERIFY2(result.ok(), qPrintable(result.message()));
    // modeOf uses lstat, so this shows the name is still a link and was not replaced by a regular
    // file.
    QVERIFY(S_ISLNK(modeOf(link)));
    QCOMPARE(QFile::symLinkTarget(link), target);
    QCOMPARE(readBytes(target), QByteArray("new"));
    // The target keeps its 0640 and receives the new bytes, so the write went through the link.
    QCOMPARE(int(modeOf(target) & 07777), 0640);
    QCOMPARE(entries(data.path()), QStringList{QStringLiteral("path.dat")});
    // A temporary file left in either folder would show up in one of these two listings.
    QCOMPARE(entries(elsewhere.path()), QStringList{QStringLiteral("path.dat")});
}

void tst_FileWriter::notARegularFile_isRefusedAndLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // kind picks what occupies the name; reason is only a prefix, so the refusal may add words
    // after it.
    QTest::newRow("folder") << "folder" << "not a regular file but a folder";
    QTest::newRow("FIFO") << "fifo" << "not a regular file but a FIFO (named pipe)";
    QTest::newRow("link to a FIFO") << "link to fifo" << "not a regular file but a FIFO (named pipe)";
    QTest::newRow("link to a folder") << "link to folder" << "not a regular file but a folder";
    // /dev/null serves as the character device the link points to.
    QTest::newRow("link to a device") << "link to device" << "not a regular file but a character device";
    // The dangling link points at other, which this row never creates.
    QTest::newRow("link to nothing") << "dangling link" << "a symbolic link to a file that does not exist";
}

void tst_FileWriter::notARegularFile_isRefusedAndLeftAlone()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("timer0_2.time"));
    const QString other = dir.filePath(QStringLiteral("other"));
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    else if (kind == QLatin1String("fifo"))
        QVERIFY(makeFifo(path));
    else if (kind == QLatin1String("link to fifo"))
        QVERIFY(makeFifo(other) && QFile::link(other, path));
    else if (kind == QLatin1String("link to folder"))
        QVERIFY(QDir().mkdir(other) && QFile::link(other, path));
    else if (kind == QLatin1String("link to device"))
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    else
        QVERIFY(QFile::link(other, path));
    // The listing and type bits are taken before the write, so the checks after it can tell
    // whether anything was created, removed or changed in type.
    const QStringList before = entries(dir.path());
    const mode_t typeBefore = modeOf(path) & S_IFMT;

    WriteResult result;
    {
        // A writer that opened a FIFO would wait here for a reader for ever.
        BlockGuard guard(20);
        result = writeFile(path, "06:30:00");
    }
    QVERIFY(!result.ok());
    // The failure names the path as given, which for the link rows is the link and not its target.
    QCOMPARE(result.path(), path);
    QVERIFY2(result.reason().startsWith(reason), qPrintable(result.reason()));
    QCOMPARE(modeOf(path) & S_IFMT, typeBefore);
    QCOMPARE(entries(dir.path()), before);
}

void tst_FileWriter::missingFolder_isNamed()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("setup"));
    // The folder setup is never created, so the file's parent does not exist.
    const WriteResult result = writeFile(folder + QStringLiteral("/timer0_2.time"), "x");
    QVERIFY(!result.ok());
    QCOMPARE(result.error(), ENOENT);
    // The reason names the missing folder, not the file that was to be written in it.
    QCOMPARE(result.reason(), QStringLiteral("the folder %1 does not exist").arg(folder));
    // Nothing is created, not even the missing folder.
    QVERIFY(entries(dir.path()).isEmpty());
}

void tst_FileWriter::severalFiles_allReplacedInOneCommit()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("a")), "old a"));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("b")), "old b"));
    FileWriter writer;
    writer.add(dir.filePath(QStringLiteral("a")), "new a");
    writer.add(dir.filePath(QStringLiteral("b")), "new b");
    writer.add(dir.filePath(QStringLiteral("c")), "new c");
    // size counts the pending targets, including c, which does not exist yet.
    QCOMPARE(writer.size(), 3);
    const WriteResult result = writer.commit();
    QVERIFY2(result.ok(), qPrintable(result.message()));
    // After a successful commit nothing is left pending.
    QCOMPARE(writer.size(), 0);
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("a"))), QByteArray("new a"));
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("b"))), QByteArray("new b"));
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("c"))), QByteArray("new c"));
    QCOMPARE(entries(dir.path()), (QStringList{"a", "b", "c"}));
}

void tst_FileWriter::severalFiles_oneRefused_noneChanged()
{
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("a")), "old a"));
    // Making b a folder is what gets the third target refused.
    QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("b"))));
    FileWriter writer;
    writer.add(dir.filePath(QStringLiteral("a")), "new a");
    writer.add(dir.filePath(QStringLiteral("new")), "new file");
    writer.add(dir.filePath(QStringLiteral("b")), "new b");
    const WriteResult result = writer.commit();
    QVERIFY(!result.ok());
    // b was added last, yet a keeps its old bytes and new is never created, so the refusal comes
    // before any target is touched; nothingChanged reports exactly that.
    QCOMPARE(result.path(), dir.filePath(QStringLiteral("b")));
    QVERIFY(result.nothingChanged());
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("a"))), QByteArray("old a"));
    QCOMPARE(entries(dir.path()), (QStringList{"a", "b"}));
}

void tst_FileWriter::severalFiles_sameTargetTwice_lastWins()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a"));
    FileWriter writer;
    writer.add(path, "first");
    writer.add(path, "second");
    // Adding the same path twice keeps one pending entry, and the later bytes replace the earlier
    // ones.
    QCOMPARE(writer.size(), 1);
    QVERIFY(writer.commit().ok());
    QCOMPARE(readBytes(path), QByteArray("second"));
    QCOMPARE(entries(dir.path()), QStringList{"a"});
}

void tst_FileWriter::failedRename_putsEarlierFilesBack()
{
    // Every file is written, then the second rename is refused: in a folder
    // with the sticky bit (as /tmp has) a user may not replace someone
    // else's file even where he may write the file itself. The first file,
    // already in place, must be put back.
    if (::geteuid() != 0)
        QSKIP("needs root to give the files to two different users");
    // The uid and gid the child takes on to act as the second user.
    constexpr uid_t nobody = 65534;
    QTemporaryDir dir;
    // 01777 makes the folder writable for everyone and sets the sticky bit, so the child may
    // create files there but may rename only over files it owns.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 01777) == 0);
    const QString mine = dir.filePath(QStringLiteral("timer0_2.time"));
    const QString notMine = dir.filePath(QStringLiteral("timer1_2.time"));
    QVERIFY(writeBytes(mine, "old 0"));
    QVERIFY(writeBytes(notMine, "old 1"));
    // mine belongs to the child's user, so its rename is allowed; notMine stays root's and is only
    // made 0666, so the child may write it but not replace it.
    QVERIFY(::chown(QFile::encodeName(mine).constData(), nobody, nobody) == 0);
    QVERIFY(::chmod(QFile::encodeName(notMine).constData(), 0666) == 0);

    // The pipe carries the child's commit message back, since QTest checks made in the child
    // cannot reach the parent's test run.
    int fds[2];
    QVERIFY(::pipe(fds) == 0);
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        ::close(fds[0]);
        // The gid is set before the uid because a process no longer running as root cannot change
        // its gid any more; exit code 2 marks this step failing.
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(2);
        FileWriter writer;
        writer.add(mine, "new 0");
        writer.add(notMine, "new 1");
        // The message is empty on success, as the last slot shows for a default result; exit code
        // 3 marks a short write to the pipe.
        const QByteArray message = writer.commit().message().toUtf8();
        const ssize_t written = ::write(fds[1], message.constData(), size_t(message.size()));
        ::_exit(written == message.size() ? 0 : 3);
    }
    ::close(fds[1]);
    // The parent closed its write end beforehand, so read returns 0 once the child exits; the loop
    // stops at that end or on an error.
    QByteArray message;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    QVERIFY(WIFEXITED(status));
    // Status 0 means the child dropped its rights, committed and sent the whole message.
    QCOMPARE(WEXITSTATUS(status), 0);

    // The message names the second file, the one whose rename was refused, with the lower-case
    // reason after a colon.
    QCOMPARE(QString::fromUtf8(message), notMine + QStringLiteral(": operation not permitted"));
    // mine holds its old bytes again even though its rename had gone through.
    QCOMPARE(readBytes(mine), QByteArray("old 0"));
    QCOMPARE(readBytes(notMine), QByteArray("old 1"));
    QCOMPARE(entries(dir.path()), (QStringList{"timer0_2.time", "timer1_2.time"}));
}

void tst_FileWriter::result_namesFileAndReason()
{
    // A default-built result counts as success and carries an empty message.
    const WriteResult ok;
    QVERIFY(ok.ok());
    QVERIFY(bool(ok));
    QCOMPARE(ok.message(), QString());
    // failure takes the path, the reason and the error number; message joins the path and the
    // reason with ": ".
    const WriteResult failed = WriteResult::failure(QStringLiteral("/d/setup/timer3_2.time"),
                                                    QStringLiteral("no space left on device"), ENOSPC);
    QVERIFY(!failed);
    QCOMPARE(failed.error(), ENOSPC);
    QCOMPARE(failed.message(), QStringLiteral("/d/setup/timer3_2.time: no space left on device"));
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_FileWriter)
#include "tst_filewriter.moc"
