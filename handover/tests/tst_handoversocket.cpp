// The hand-over's local socket for real: where it lies (the user's runtime
// folder, 0700, a name of the data folder's canonical path), a window's
// client and the service's server over it, and the end of the window's
// connection handing the calls back from the second after its last.
#include "callkeeper.h"
#include "dutylog.h"
#include "handoverclient.h"
#include "handoverserver.h"
#include "runtimesocket.h"
#include "serviceduty.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;

namespace {

class FakeKeeper final : public CallKeeper
{
public:
    QDateTime holdCalls() override
    {
        holding = true;
        return nextSecond;
    }
    void resumeCallsFrom(const QDateTime &first) override
    {
        holding = false;
        resumedFrom = first;
        ++resumed;
    }
    bool holding = false;
    QDateTime nextSecond = QDateTime(QDate(2026, 12, 13), QTime(8, 0, 5));
    QDateTime resumedFrom;
    int resumed = 0;
};

class FakeLock final : public FolderLock
{
public:
    bool tryAcquire() override { return held = true; }
    void release() override { held = false; }
    bool held = false;
};

int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Sets XDG_RUNTIME_DIR for the scope of the test.
struct RuntimeDirScope
{
    explicit RuntimeDirScope(const QByteArray &value)
        : old(qgetenv("XDG_RUNTIME_DIR"))
        , had(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    {
        if (value.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", value);
    }
    ~RuntimeDirScope()
    {
        if (had)
            qputenv("XDG_RUNTIME_DIR", old);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    QByteArray old;
    bool had;
};

} // namespace

class tst_HandoverSocket : public QObject
{
    Q_OBJECT
private slots:
    void socketPath_privateFolderOneNamePerFolder();
    void runtimeFolderOpenToOthers_notUsed();
    void windowTakesOverAndItsCloseHandsBack();
};

void tst_HandoverSocket::socketPath_privateFolderOneNamePerFolder()
{
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QVERIFY(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const RuntimeDirScope scope(QFile::encodeName(runtime.path()));
    QTemporaryDir data;
    QVERIFY(QDir(data.path()).mkpath(QStringLiteral("a")));
    QVERIFY(QDir(data.path()).mkpath(QStringLiteral("b")));
    QVERIFY(QFile::link(data.filePath(QStringLiteral("a")), data.filePath(QStringLiteral("link-to-a"))));

    const handover::RuntimeSocket a = handover::RuntimeSocket::forDataFolder(data.filePath(QStringLiteral("a")));
    QVERIFY2(!a.path.isEmpty(), qPrintable(a.error));
    QVERIFY2(a.path.startsWith(runtime.path() + QStringLiteral("/corvane/")), qPrintable(a.path));
    QCOMPARE(modeOf(runtime.path() + QStringLiteral("/corvane")), 0700);
    // Another folder, another name; the same folder by another name, the same.
    QVERIFY(handover::RuntimeSocket::forDataFolder(data.filePath(QStringLiteral("b"))).path != a.path);
    QCOMPARE(handover::RuntimeSocket::forDataFolder(data.filePath(QStringLiteral("link-to-a"))).path, a.path);
    QCOMPARE(handover::RuntimeSocket::forDataFolder(data.filePath(QStringLiteral("b/../a"))).path, a.path);
}

void tst_HandoverSocket::runtimeFolderOpenToOthers_notUsed()
{
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QVERIFY(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                      | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
    // Without a usable runtime folder: /tmp/corvane-UID, 0700, the user's own.
    {
        const RuntimeDirScope scope(QFile::encodeName(runtime.path()));
        QString error;
        const QString folder = handover::runtimeFolder(&error);
        QCOMPARE(folder, QStringLiteral("/tmp/corvane-%1").arg(::getuid()));
        QCOMPARE(modeOf(folder), 0700);
        QVERIFY(!QFileInfo::exists(runtime.path() + QStringLiteral("/corvane")));
    }
    {
        const RuntimeDirScope scope{QByteArray()};
        QString error;
        QCOMPARE(handover::runtimeFolder(&error), QStringLiteral("/tmp/corvane-%1").arg(::getuid()));
    }
    // The fallback folder open to others is refused, not used.
    QTemporaryDir base;
    const QString open = base.filePath(QStringLiteral("corvane"));
    QVERIFY(QDir().mkpath(open));
    QVERIFY(QFile::setPermissions(base.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY(QFile::setPermissions(open, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const RuntimeDirScope scope(QFile::encodeName(base.path()));
    QString error;
    QVERIFY(handover::runtimeFolder(&error).isEmpty());
    QVERIFY2(error.contains(QStringLiteral("open to other users")), qPrintable(error));
}

void tst_HandoverSocket::windowTakesOverAndItsCloseHandsBack()
{
    QTemporaryDir runtime;
    QVERIFY(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const RuntimeDirScope scope(QFile::encodeName(runtime.path()));
    QTemporaryDir data;
    FakeKeeper keeper;
    FakeLock lock;
    MemoryDutyLog log;
    ServiceDuty duty([] { return QDateTime(QDate(2026, 12, 13), QTime(8, 0, 4, 300)); }, keeper, lock, log);
    duty.start();
    QCOMPARE(duty.state(), ServiceDuty::State::Playing);
    HandoverServer server(duty);
    const handover::RuntimeSocket where = handover::RuntimeSocket::forDataFolder(data.path());
    QString error;
    QVERIFY2(server.listen(where.path, &error), qPrintable(error));
    // Only the user reaches it: the socket itself is the user's alone too.
    QCOMPARE(modeOf(where.path) & 077, 0);

    // No service for another folder.
    QTemporaryDir other;
    HandoverClient stranger;
    QVERIFY(!stranger.connectToService(other.path(), 200));

    // The window runs on a thread of its own here, with the blocking calls
    // it makes at its start; the server answers from this thread's loop.
    QString why;
    QDateTime first;
    bool connected = false;
    QSemaphore mayEnd;
    QThread *window = QThread::create([&] {
        HandoverClient client;
        connected = client.connectToService(data.path());
        if (!connected)
            return;
        first = client.takeCalls(3000, &why);
        if (first.isValid()) {
            client.issued(first);
            client.issued(first.addSecs(1));
            client.ending(QStringLiteral("退出"));
        }
        mayEnd.acquire();
    });
    auto join = qScopeGuard([&] {
        mayEnd.release();
        window->wait();
        delete window;
    });
    window->start();
    QTRY_COMPARE(duty.state(), ServiceDuty::State::StandingBy);
    QTRY_VERIFY2(first.isValid(), qPrintable(why));
    QVERIFY(connected);
    QCOMPARE(first, keeper.nextSecond);
    QVERIFY(keeper.holding);
    QVERIFY(!lock.held);
    QTest::qWait(100);
    QCOMPARE(duty.state(), ServiceDuty::State::StandingBy);
    // The window's end, its connection closed: back from the second after.
    mayEnd.release();
    window->wait();
    QTRY_COMPARE(duty.state(), ServiceDuty::State::Playing);
    QCOMPARE(keeper.resumedFrom, first.addSecs(2));
    QVERIFY(lock.held);
    QVERIFY2(log.entries().last().detail.contains(QStringLiteral("the window ended: 退出")),
             qPrintable(log.entries().last().detail));
}

QTEST_GUILESS_MAIN(tst_HandoverSocket)
#include "tst_handoversocket.moc"
