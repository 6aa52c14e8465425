#include "heartbeat.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;
using namespace std::chrono_literals;

namespace {

// The file's modification time to the nanosecond, as the launcher compares
// it; empty when there is no such file.
QString modificationTime(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1.%2").arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec, 9, 10, QLatin1Char('0'));
}

bool setModificationTime(const QString &path, qint64 secondsSinceEpoch)
{
    const struct timespec times[2] = {{secondsSinceEpoch, 0}, {secondsSinceEpoch, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace

class tst_Heartbeat : public QObject
{
    Q_OBJECT
private slots:
    void made_fileBesideTheLockIsThere();
    void eventLoopRuns_timeChanges_data();
    void eventLoopRuns_timeChanges();
    void eventLoopStuck_timeStays();
    void whateverIsThere_beatsWithoutBlocking_data();
    void whateverIsThere_beatsWithoutBlocking();
    void folderNotWritable_failsWithTheReason_data();
    void folderNotWritable_failsWithTheReason();
};

void tst_Heartbeat::made_fileBesideTheLockIsThere()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Heartbeat corvane(dir.path(), QStringLiteral("corvane"));
    const Heartbeat quenlix(dir.path(), QStringLiteral("quenlix"));
    QCOMPARE(corvane.path(), dir.filePath(QStringLiteral(".corvane.heartbeat")));
    QCOMPARE(quenlix.path(), dir.filePath(QStringLiteral(".quenlix.heartbeat")));
    // Beaten at once, before any event loop runs.
    QVERIFY(QFileInfo(corvane.path()).isFile());
    QVERIFY(QFileInfo(quenlix.path()).isFile());
    QCOMPARE(QFileInfo(corvane.path()).size(), 0);
    QVERIFY(corvane.errorString().isEmpty());
}

// A file left by an earlier run, its time in the past or, after the clock
// was set back, in the future: each beat changes it.
void tst_Heartbeat::eventLoopRuns_timeChanges_data()
{
    QTest::addColumn<qint64>("leftAt");
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QTest::newRow("an hour ago") << now - 3600;
    QTest::newRow("in the future: the clock was set back") << now + 86400;
}

void tst_Heartbeat::eventLoopRuns_timeChanges()
{
    QFETCH(qint64, leftAt);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Heartbeat heartbeat(dir.path(), QStringLiteral("corvane"), 50ms);
    for (int beats = 0; beats < 3; ++beats) {
        QVERIFY(setModificationTime(heartbeat.path(), leftAt));
        const QString left = modificationTime(heartbeat.path());
        QTRY_VERIFY(modificationTime(heartbeat.path()) != left);
        QVERIFY(qAbs(QFileInfo(heartbeat.path()).lastModified().toSecsSinceEpoch() -
                     QDateTime::currentSecsSinceEpoch()) < 60);
    }
}

// The beat comes from the event loop: while the thread is stuck, the time
// stays, and it moves again once the loop runs.
void tst_Heartbeat::eventLoopStuck_timeStays()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Heartbeat heartbeat(dir.path(), QStringLiteral("corvane"), 20ms);
    QVERIFY(setModificationTime(heartbeat.path(), QDateTime::currentSecsSinceEpoch() - 3600));
    const QString before = modificationTime(heartbeat.path());
    QThread::msleep(200); // ten intervals with no event loop
    QCOMPARE(modificationTime(heartbeat.path()), before);
    QTRY_VERIFY(modificationTime(heartbeat.path()) != before);
}

// The file's name taken by something else: its time is set by name, never
// by opening it, so a FIFO cannot block the beat.
void tst_Heartbeat::whateverIsThere_beatsWithoutBlocking_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO") << QStringLiteral("fifo");
    QTest::newRow("a folder") << QStringLiteral("folder");
    QTest::newRow("a link to a FIFO") << QStringLiteral("link");
}

void tst_Heartbeat::whateverIsThere_beatsWithoutBlocking()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral(".corvane.heartbeat"));
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(name.constData(), 0644), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral(".corvane.heartbeat")));
    } else {
        const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
        QCOMPARE(::mkfifo(fifo.constData(), 0644), 0);
        QCOMPARE(::symlink(fifo.constData(), name.constData()), 0);
    }
    QVERIFY(setModificationTime(path, QDateTime::currentSecsSinceEpoch() - 3600));
    const QString left = modificationTime(path);
    QElapsedTimer took;
    took.start();
    Heartbeat heartbeat(dir.path(), QStringLiteral("corvane"));
    QVERIFY(heartbeat.errorString().isEmpty());
    QVERIFY(modificationTime(path) != left);
    QVERIFY(heartbeat.beat());
    QVERIFY2(took.elapsed() < 1000, "a beat waited");
}

void tst_Heartbeat::folderNotWritable_failsWithTheReason_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no such folder") << QStringLiteral("missing") << QStringLiteral("no such file or directory");
    QTest::newRow("a file, not a folder") << QStringLiteral("file") << QStringLiteral("not a directory");
}

void tst_Heartbeat::folderNotWritable_failsWithTheReason()
{
    QFETCH(QString, folder);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QRegularExpression warning(QStringLiteral("^Cannot update .*heartbeat \\(") + reason);
    QTest::ignoreMessage(QtWarningMsg, warning);
    Heartbeat heartbeat(dir.filePath(folder), QStringLiteral("corvane"), 10ms);
    QCOMPARE(heartbeat.errorString(), reason);
    // Warned once, not at every beat.
    QTest::failOnWarning(warning);
    QVERIFY(!heartbeat.beat());
    QCOMPARE(heartbeat.errorString(), reason);
    // Five beats' time: the beats that must not warn again are the
    // behaviour tested, and nothing else tells when they have come.
    QTest::qWait(50);
    QVERIFY(!QFileInfo::exists(heartbeat.path()));
}

QTEST_GUILESS_MAIN(tst_Heartbeat)
#include "tst_heartbeat.moc"
