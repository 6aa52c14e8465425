// One corvane and one quenlix per data folder, tried as an operator would
// meet it on a desktop: the programs themselves, started twice in one
// folder on the X server under openbox, and once more after a crash.
#include "builtprogram.h"
#include "desktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace corvane::testsupport;

namespace {

// The visible windows of a process once it shows at least one whose title
// matches `title`; empty when none did within 20 s.
QList<ShownWindow> waitForWindow(const QProcess &process, const QString &title)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000 && process.state() == QProcess::Running) {
        const QList<ShownWindow> windows = visibleWindowsOf(process.processId());
        for (const ShownWindow &window : windows) {
            if (window.title.contains(title))
                return windows;
        }
        QTest::qWait(200);
    }
    return {};
}

struct Program
{
    QString executable;
    QString mainTitle; // part of the main window's title
    QString boxTitle;  // the title of its message boxes
    QString startMark; // a folder its start-up creates, relative to the data folder
};

} // namespace

Q_DECLARE_METATYPE(Program)

class tst_OnePerFolder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void secondStart_tellsAndEnds_crashLeavesNoLock_data();
    void secondStart_tellsAndEnds_crashLeavesNoLock();
};

void tst_OnePerFolder::initTestCase()
{
    CORVANE_REQUIRE_WINDOW_MANAGER();
}

void tst_OnePerFolder::secondStart_tellsAndEnds_crashLeavesNoLock_data()
{
    QTest::addColumn<Program>("program");
    // corvane's start-up creates setup/ (and reads the schedule there);
    // quenlix's creates its default recording folder, news/ in HOME.
    QTest::newRow("corvane") << Program{builtProgram(QStringLiteral("corvane")), QStringLiteral("放号程序"), "Corvane", "setup"};
    QTest::newRow("quenlix") << Program{builtProgram(QStringLiteral("quenlix")), "Quenlix", "Quenlix", "home/news"};
}

void tst_OnePerFolder::secondStart_tellsAndEnds_crashLeavesNoLock()
{
    QFETCH(Program, program);
    QVERIFY2(QFileInfo(program.executable).isExecutable(), qPrintable(program.executable));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("home")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    auto start = [&](QProcess &process) {
        process.setWorkingDirectory(dir.path());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program.executable, {});
        QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
    };
    const QString mark = dir.filePath(program.startMark);

    QProcess first;
    auto endFirst = qScopeGuard([&] {
        first.kill();
        first.waitForFinished();
    });
    start(first);
    QVERIFY2(!waitForWindow(first, program.mainTitle).isEmpty(), "the first start shows no main window");
    QVERIFY(QFileInfo(mark).isDir());
    QVERIFY(QDir(mark).removeRecursively());

    // The second start in the folder: a message box, nothing else, and it
    // never gets as far as its start-up.
    QProcess second;
    auto endSecond = qScopeGuard([&] {
        second.kill();
        second.waitForFinished();
    });
    start(second);
    const QList<ShownWindow> shown = waitForWindow(second, program.boxTitle);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().title, program.boxTitle);
    QVERIFY(!QFileInfo::exists(mark));
    // Answered with the keyboard, as the box has the focus.
    QVERIFY(activateWindow(shown.first().id));
    QVERIFY(key(QStringLiteral("Return")));
    // (It may have ended already while the key went out.)
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 10000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);
    QVERIFY(!QFileInfo::exists(mark));
    QCOMPARE(first.state(), QProcess::Running);

    // The first one crashes: its lock goes with it, and the next start runs.
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    QTRY_COMPARE_WITH_TIMEOUT(first.state(), QProcess::NotRunning, 10000);
    QCOMPARE(first.exitStatus(), QProcess::CrashExit);
    QProcess third;
    auto endThird = qScopeGuard([&] {
        third.kill();
        third.waitForFinished();
    });
    start(third);
    QVERIFY2(!waitForWindow(third, program.mainTitle).isEmpty(), "no start after the crash");
    QVERIFY(QFileInfo(mark).isDir());
}

QTEST_MAIN(tst_OnePerFolder)
#include "tst_oneperfolder.moc"
