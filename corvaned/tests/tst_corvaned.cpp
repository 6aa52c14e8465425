// corvaned, the service, as a program: started with no display at all it
// sounds a call at its second (heard on the test sound server) and logs it,
// and SIGTERM ends it within two seconds with exit status 0. With the
// service running, a corvane window (on the test X server) takes the calls
// over at a whole second and gives them back when it ends, by 退出, SIGTERM or
// a kill: a call every two seconds throughout, each heard once and logged
// once, by whichever program the duty log's hand-over lines name.
#include "audiocapture.h"
#include "builtprogram.h"
#include "clocktext.h"
#include "desktop.h"
#include "fieldfile.h"
#include "instancelock.h"
#include "scheduletable.h"
#include "soundserver.h"
#include "tonefile.h"
#include "todaysfields.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::testsupport;

namespace {

// Every bugle call of the folder is a 1 kHz tone of 0.4 s, in MP3.
bool writeCalls(const QString &dir, QString *error)
{
    // The tone is written as WAV and then encoded to MP3; both files are removed at the end,
    // leaving only the call files.
    const QString wav = QDir(dir).filePath(QStringLiteral("tone.wav"));
    const QString mp3 = QDir(dir).filePath(QStringLiteral("tone.mp3"));
    if (!writeToneWav(wav, {{1000.0, 400, 0.5}}) || !encodeMp3(wav, mp3, error))
        return false;
    // The one MP3 is copied under each bugle call's file name. QFile::copy refuses an existing
    // target, so the folder must not already hold them.
    for (int row = 0; row < ScheduleTable::BugleCallCount; ++row) {
        if (!QFile::copy(mp3, QDir(dir).filePath(ScheduleTable::bugleCallFile(row))))
            return false;
    }
    return QFile::remove(wav) && QFile::remove(mp3);
}

// One duty log row. Columns 0, 1, 2, 4 and 5 are kept; column 3 is not read here.
struct LogLine
{
    QTime time;
    QString field;
    QString role;
    QString outcome;
    QString detail;
};

QList<LogLine> logLines(const QString &dir)
{
    // Today's log, DIR/log/YYYY-MM-DD.tsv. A log that is not there yet reads as no lines, so the
    // polling checks simply keep waiting.
    QFile file(QStringLiteral("%1/log/%2.tsv").arg(dir, QDate::currentDate().toString(Qt::ISODate)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<LogLine> lines;
    for (const QString &text : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList columns = text.split(u'\t');
        // Rows with fewer than six columns, such as one caught while still being written, are
        // skipped.
        if (columns.size() < 6)
            continue;
        lines << LogLine{QTime::fromString(columns[0], QStringLiteral("HH:mm:ss.zzz")), columns[1], columns[2],
                         columns[4], columns[5]};
    }
    return lines;
}

// When detailStart is not given, every detail passes startsWith, so only the outcome filters.
QList<LogLine> linesWith(const QString &dir, const QString &outcome, const QString &detailStart = {})
{
    QList<LogLine> found;
    for (const LogLine &line : logLines(dir)) {
        if (line.outcome == outcome && line.detail.startsWith(detailStart))
            found << line;
    }
    return found;
}

// The whole log as raw text, used only inside failure messages.
QString logText(const QString &dir)
{
    QFile file(QStringLiteral("%1/log/%2.tsv").arg(dir, QDate::currentDate().toString(Qt::ISODate)));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// "corvane plays the calls from 08:00:01 (...)": 08:00:01 today.
QDateTime secondNamed(const LogLine &line)
{
    // Static, so the pattern is compiled once; the first HH:mm:ss after "from " is captured.
    static const QRegularExpression from(QStringLiteral("from (\\d\\d:\\d\\d:\\d\\d)"));
    const QRegularExpressionMatch match = from.match(line.detail);
    // The date is always today's; the tests keep this true by skipping runs that would cross
    // midnight.
    return match.hasMatch() ? QDateTime(QDate::currentDate(), QTime::fromString(match.captured(1), QStringLiteral("HH:mm:ss")))
                            : QDateTime();
}

// The environment of a service started from boot: no display of any kind.
QProcessEnvironment serviceEnvironment()
{
    // Starts from the test's own environment so the sound server variables remain. Only the
    // display variables are removed, so the service gets no GUI platform to connect to.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("XAUTHORITY"));
    return env;
}

bool startService(QProcess &service, const QString &dir)
{
    service.setProcessEnvironment(serviceEnvironment());
    // Root as the working folder means corvaned must reach its data folder through --dir alone.
    service.setWorkingDirectory(QDir::rootPath());
    // The service's stdout and stderr go straight to the test's output.
    service.setProcessChannelMode(QProcess::ForwardedChannels);
    service.start(builtProgram(QStringLiteral("corvaned")), {QStringLiteral("--dir"), dir});
    return service.waitForStarted();
}

void endProcess(QProcess &process)
{
    // This cleanup runs after failed checks too. It kills rather than terminates, since an orderly
    // end is checked separately.
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished();
}

// The frames at which a tone of 1 kHz begins, from `from` on: each onset
// after at least 300 ms without it.
QList<qsizetype> toneOnsets(const AudioCapture &capture, qsizetype from)
{
    QList<qsizetype> onsets;
    // Audio is scanned in 20 ms windows; a window counts as tone when its 1 kHz level is above -30
    // dB.
    const qsizetype window = capture.msToFrames(20);
    bool inTone = false;
    qsizetype quiet = 0;
    // Frames after the last whole 20 ms window are not examined.
    for (qsizetype f = from; f + window <= capture.frames(); f += window) {
        const bool tone = toneLevelDb(capture.span(f, f + window), 1000.0, capture.sampleRate()) > -30.0;
        // An onset is recorded only on a quiet-to-tone step.
        if (tone && !inTone)
            onsets << f;
        if (tone) {
            inTone = true;
            quiet = 0;
        } else if (inTone && (quiet += window) >= capture.msToFrames(300)) {
            inTone = false;
        }
    }
    return onsets;
}

// The main window's client area on the screen, from xwininfo.
QRect clientArea(qulonglong window)
{
    // xwininfo prints "name: value" lines; section(':', 1) takes the text after the first colon.
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    // If xwininfo gives no answer within 5 s, the rectangle is empty and the caller's width check
    // fails.
    if (!info.waitForFinished(5000))
        return {};
    int x = 0, y = 0, w = 0, h = 0;
    for (const QString &line : QString::fromUtf8(info.readAllStandardOutput()).split(u'\n')) {
        const QString value = line.section(u':', 1).trimmed();
        if (line.contains(QLatin1String("Absolute upper-left X")))
            x = value.toInt();
        else if (line.contains(QLatin1String("Absolute upper-left Y")))
            y = value.toInt();
        else if (line.trimmed().startsWith(QLatin1String("Width")))
            w = value.toInt();
        else if (line.trimmed().startsWith(QLatin1String("Height")))
            h = value.toInt();
    }
    return QRect(x, y, w, h);
}

// Selects how the window is ended in each data row of the hand-over test.
enum class WindowEnd { Quit, Sigterm, Kill };

} // namespace

// Registers WindowEnd so QTest can carry it in a data column.
Q_DECLARE_METATYPE(WindowEnd)

class tst_Corvaned : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void noDisplay_soundsTheCallLogsIt_endsOnSigterm();
    void serviceManager_toldReadyAliveAndStopping();
    void windowTakesOverAndGivesBack_eachCallOnce_data();
    void windowTakesOverAndGivesBack_eachCallOnce();
};

// Fails the whole run at once if either program is missing where builtProgram looks, rather than
// failing each test separately.
void tst_Corvaned::initTestCase()
{
    QVERIFY2(QFileInfo(builtProgram(QStringLiteral("corvaned"))).isExecutable(), "corvaned is not built");
    QVERIFY2(QFileInfo(builtProgram(QStringLiteral("corvane"))).isExecutable(), "corvane is not built");
}

void tst_Corvaned::noDisplay_soundsTheCallLogsIt_endsOnSigterm()
{
    // The checks listen to what is played, so the test is skipped when no test sound server is
    // available.
    CORVANE_REQUIRE_SOUND_SERVER();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString error;
    QVERIFY2(writeCalls(dir.path(), &error), qPrintable(error));
    // A call four whole seconds ahead leaves time for the service to start before it is due.
    const QDateTime due = wholeSecondsFromNow(4);
    // The call and its log line must fall on the same date as the log file read back.
    if (due.date() != QDate::currentDate())
        QSKIP("too close to midnight for one day's log");
    // Only the first time of the first bugle call is set, so exactly one call is due.
    QVERIFY(scheduleField(dir.path(), ScheduleTable::bugleTimeIndex(0, 0), clockText(due.time())));

    AudioCapture capture;
    QVERIFY2(capture.start(&error), qPrintable(error));
    // Converts the due second to the capture clock: the capture's now in ns plus the wall-clock
    // gap. Example: 3.2 s to due gives now + 3 200 000 000 ns.
    const qint64 dueNs = AudioCapture::nowNs() + QDateTime::currentDateTime().msecsTo(due) * 1000000;
    QProcess service;
    // If a check returns early, the guard kills the service.
    auto end = qScopeGuard([&] { endProcess(service); });
    QVERIFY2(startService(service, dir.path()), qPrintable(service.errorString()));

    // Waits up to 15 s, from frame 0, for a 1 kHz tone above -30 dB.
    const qsizetype onset = capture.waitForTone(1000.0, -30.0, 0, 15000);
    QVERIFY2(onset >= 0, "no call was heard from the service");
    const qint64 lateMs = (capture.timeOfFrame(onset) - dueNs) / 1000000;
    // A tone heard from 100 ms early to 500 ms late counts as on its second.
    QVERIFY2(lateMs > -100 && lateMs < 500, qPrintable(QStringLiteral("heard %1 ms from its second").arg(lateMs)));
    QTRY_VERIFY_WITH_TIMEOUT(!linesWith(dir.path(), QStringLiteral("played")).isEmpty(), 15000);
    const QList<LogLine> played = linesWith(dir.path(), QStringLiteral("played"));
    // Exactly one played line, so the single call is neither missed nor logged twice.
    QCOMPARE(played.size(), 1);
    QCOMPARE(played.first().role, QStringLiteral("起床号 时间1"));
    // At start, the service logs one hand-over line saying it plays the calls.
    QCOMPARE(linesWith(dir.path(), QStringLiteral("handover"), QStringLiteral("corvaned plays the calls from")).size(), 1);
    QCOMPARE(service.state(), QProcess::Running);
    // It holds the folder's lock: no corvane could start beside it unasked.
    {
        // The probe sits in its own scope so it is gone before the service is ended.
        const InstanceLock probe(dir.path(), QStringLiteral("corvane"));
        QCOMPARE(probe.state(), InstanceLock::State::HeldElsewhere);
    }

    QElapsedTimer ending;
    ending.start();
    // On Unix, terminate sends SIGTERM.
    service.terminate();
    QVERIFY2(service.waitForFinished(2000), "corvaned did not end within 2 s of SIGTERM");
    qInfo("ended %lld ms after SIGTERM", ending.elapsed());
    QCOMPARE(service.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.exitCode(), 0);
    // The log says so, written out before the end, and the lock is free.
    QCOMPARE(linesWith(dir.path(), QStringLiteral("handover"), QStringLiteral("nobody plays the calls from")).size(), 1);
    // The test can now take the calls lock itself, which shows corvaned released it on exit.
    const InstanceLock after(dir.path(), QStringLiteral("corvane"));
    QCOMPARE(after.state(), InstanceLock::State::Acquired);
}

// What systemd hears from the service (Type=notify, WatchdogSec=): a
// datagram socket of the test stands in for the service manager's.
void tst_Corvaned::serviceManager_toldReadyAliveAndStopping()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The socket lives in the temporary folder; its path must fit in sun_path, which is checked
    // below.
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("notify")));
    // The socket is non-blocking, so listen drains whatever is queued and returns when recv finds
    // nothing.
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    QVERIFY(fd >= 0);
    auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(size_t(path.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // Binding creates the socket file that the service reaches through NOTIFY_SOCKET.
    QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    QStringList heard;
    // Each call appends the lines of every waiting datagram to `heard` and returns it. recv fails
    // with EAGAIN once the queue is empty, which ends the loop.
    const auto listen = [&] {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            heard += QString::fromUtf8(buffer, n).split(u'\n', Qt::SkipEmptyParts);
        return heard;
    };

    QProcess service;
    auto end = qScopeGuard([&] { endProcess(service); });
    QProcessEnvironment env = serviceEnvironment();
    env.insert(QStringLiteral("NOTIFY_SOCKET"), QString::fromUtf8(path));
    // A watchdog of 0.4 s: a heartbeat every 0.2 s.
    env.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("400000"));
    service.setProcessEnvironment(env);
    service.setProcessChannelMode(QProcess::ForwardedChannels);
    // The data folder does not exist yet, so the service must create it before reporting ready.
    service.start(builtProgram(QStringLiteral("corvaned")), {QStringLiteral("--dir"), dir.filePath(QStringLiteral("data"))});
    QVERIFY(service.waitForStarted());
    // By the time READY=1 is heard, the playing status line must have been heard too.
    QTRY_VERIFY_WITH_TIMEOUT(listen().contains(QStringLiteral("READY=1")), 15000);
    QVERIFY2(heard.contains(QStringLiteral("STATUS=plays the calls of ") + dir.filePath(QStringLiteral("data"))),
             qPrintable(heard.join(u' ')));
    // Cleared so that only heartbeats after readiness are counted.
    heard.clear();
    QTest::qWait(1500);
    const qsizetype beats = listen().count(QStringLiteral("WATCHDOG=1"));
    // At one beat every 0.2 s, 1.5 s holds about seven; the range 4..9 allows for timer slack.
    QVERIFY2(beats >= 4 && beats <= 9, qPrintable(QStringLiteral("%1 heartbeats in 1.5 s").arg(beats)));
    service.terminate();
    QVERIFY(service.waitForFinished(2000));
    QCOMPARE(service.exitCode(), 0);
    // STOPPING=1 must have been sent before exit; the bound socket still holds it after the
    // process is gone.
    QVERIFY2(listen().contains(QStringLiteral("STOPPING=1")), qPrintable(heard.join(u' ')));
}

void tst_Corvaned::windowTakesOverAndGivesBack_eachCallOnce_data()
{
    QTest::addColumn<WindowEnd>("end");
    QTest::newRow("退出") << WindowEnd::Quit;
    QTest::newRow("SIGTERM") << WindowEnd::Sigterm;
    // SIGKILL gives the window no chance to hand the calls back, so the service must notice the
    // loss by itself.
    QTest::newRow("kill -9, a crash") << WindowEnd::Kill;
}

void tst_Corvaned::windowTakesOverAndGivesBack_eachCallOnce()
{
    QFETCH(WindowEnd, end);
    CORVANE_REQUIRE_SOUND_SERVER();
    CORVANE_REQUIRE_WINDOW_MANAGER();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString error;
    QVERIFY2(writeCalls(dir.path(), &error), qPrintable(error));
    // A call every two seconds from four seconds on, in the bugle calls'
    // 35 time fields: 70 s of calls, each field its own second.
    const QDateTime first = wholeSecondsFromNow(4);
    // Every bugle time field is used, one call per field.
    const int calls = ScheduleTable::BugleCallCount * ScheduleTable::TimesPerCall;
    // The last call, 2 × calls seconds after the first, must also fall on today.
    if (first.addSecs(2 * calls).date() != QDate::currentDate())
        QSKIP("too close to midnight for one day's log");
    QMap<int, QDateTime> dueOfField;
    for (int i = 0; i < calls; ++i) {
        // Call i goes to bugle call i / TimesPerCall at time slot i % TimesPerCall, so the fields
        // fill one call at a time.
        const int field = ScheduleTable::bugleTimeIndex(i / ScheduleTable::TimesPerCall, i % ScheduleTable::TimesPerCall);
        // Each field is due two seconds after the previous one; this map is also the list of
        // expected plays.
        dueOfField[field] = first.addSecs(2 * i);
        QVERIFY(scheduleField(dir.path(), field, clockText(dueOfField[field].time())));
    }

    AudioCapture capture;
    QVERIFY2(capture.start(&error), qPrintable(error));
    // Wall time and capture-clock time are read together so a frame's time can later be turned
    // into a wall time.
    const QDateTime captureStarted = QDateTime::currentDateTime();
    const qint64 captureStartedNs = AudioCapture::nowNs();

    QProcess service;
    QProcess window;
    auto endBoth = qScopeGuard([&] {
        endProcess(window);
        endProcess(service);
    });
    QVERIFY2(startService(service, dir.path()), qPrintable(service.errorString()));
    // The window starts only after the service has logged taking the calls, so the hand-over is
    // from a service that is already playing.
    QTRY_VERIFY_WITH_TIMEOUT(
        !linesWith(dir.path(), QStringLiteral("handover"), QStringLiteral("corvaned plays the calls from")).isEmpty(), 10000);

    // corvane runs in the data folder, where it looks for its tables.
    window.setWorkingDirectory(dir.path());
    window.setProcessChannelMode(QProcess::ForwardedChannels);
    window.start(builtProgram(QStringLiteral("corvane")), {});
    QVERIFY2(window.waitForStarted(), qPrintable(window.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(
        !linesWith(dir.path(), QStringLiteral("handover"), QStringLiteral("corvane plays the calls from")).isEmpty(), 20000);
    // The second from which the window plays, read from its hand-over line.
    const QDateTime takenAt = secondNamed(
        linesWith(dir.path(), QStringLiteral("handover"), QStringLiteral("corvane plays the calls from")).first());
    QVERIFY(takenAt.isValid());
    // Two of the window's calls written as played.
    const auto playedFrom = [&](const QDateTime &from) {
        int count = 0;
        for (const LogLine &line : linesWith(dir.path(), QStringLiteral("played"))) {
            if (dueOfField.value(line.field.toInt()) >= from)
                ++count;
        }
        return count;
    };
    // Two of the window's own plays show it really plays before it is ended.
    QTRY_VERIFY_WITH_TIMEOUT(playedFrom(takenAt) >= 2, 15000);
    QVERIFY2(window.state() == QProcess::Running, "the window ended early");

    QDateTime endedAt;
    switch (end) {
    case WindowEnd::Quit: {
        // The menu bar's last item, 退出, at the top right of the window.
        QList<ShownWindow> shown;
        // Only shown windows of the corvane process whose title holds the program's title text;
        // the first one is clicked.
        for (const ShownWindow &w : visibleWindowsOf(window.processId())) {
            if (w.title.contains(QStringLiteral("放号程序")))
                shown << w;
        }
        QVERIFY2(!shown.isEmpty(), "the window is not shown");
        const QRect area = clientArea(shown.first().id);
        QVERIFY(area.width() > 100);
        // endedAt is taken before the click, so the take-back time includes the delivery of the
        // click.
        endedAt = QDateTime::currentDateTime();
        // The point lies 50 px in from the client area's right edge and 10 px down, inside the
        // menu bar.
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(area.right() - 50), QString::number(area.top() + 10),
                         QStringLiteral("click"), QStringLiteral("1")}));
        break;
    }
    case WindowEnd::Sigterm:
        endedAt = QDateTime::currentDateTime();
        // terminate sends SIGTERM, giving corvane its orderly ending path.
        window.terminate();
        break;
    case WindowEnd::Kill:
        endedAt = QDateTime::currentDateTime();
        ::kill(pid_t(window.processId()), SIGKILL);
        break;
    }
    // Whatever the way of ending, the window process must be gone within 10 s.
    QTRY_COMPARE_WITH_TIMEOUT(window.state(), QProcess::NotRunning, 10000);
    // The second "corvaned plays" line is the take-back; the first was logged at the service's
    // start.
    QTRY_VERIFY_WITH_TIMEOUT(linesWith(dir.path(), QStringLiteral("handover"), QStringLiteral("corvaned plays the calls from")).size() == 2,
                             5000);
    const LogLine back = linesWith(dir.path(), QStringLiteral("handover"), QStringLiteral("corvaned plays the calls from")).last();
    const QDateTime backAt = secondNamed(back);
    // Within two seconds of the window's end the service issues again.
    const qint64 tookMs = endedAt.time().msecsTo(back.time);
    QVERIFY2(tookMs < 2000, qPrintable(QStringLiteral("the service took the calls back %1 ms after the window's end: %2")
                                           .arg(tookMs)
                                           .arg(back.detail)));
    // The service resumes from a later second than the window took over from.
    QVERIFY2(backAt > takenAt, qPrintable(back.detail));
    // After a kill, the take-back line must say it followed a crash.
    if (end == WindowEnd::Kill)
        QVERIFY2(back.detail.contains(QStringLiteral("crash")), qPrintable(back.detail));
    // A quit from the menu logs one quit line naming the service as the one that plays next.
    if (end == WindowEnd::Quit) {
        const QList<LogLine> quit = linesWith(dir.path(), QStringLiteral("quit"));
        QCOMPARE(quit.size(), 1);
        QVERIFY2(quit.first().detail.contains(QStringLiteral("corvaned takes the calls back")), qPrintable(quit.first().detail));
    }
    // Two of the service's calls after that.
    QTRY_VERIFY_WITH_TIMEOUT(playedFrom(backAt) >= 2, 15000);
    // Calls due after this instant may still be pending, so only those due by it are checked.
    const QDateTime checkedUntil = QDateTime::currentDateTime();
    service.terminate();
    QVERIFY(service.waitForFinished(5000));
    QCOMPARE(service.exitCode(), 0);
    // Records 300 ms more so the last tone is fully in the capture.
    QVERIFY(capture.waitForMs(300));

    // Each call due up to now is one line, played, none twice, none missed.
    const QList<LogLine> plays = linesWith(dir.path(), QStringLiteral("played"));
    QMap<int, int> linesOfField;
    // Every non-warning line that names a field counts, not just played ones, so any other outcome
    // for a call also counts against it.
    for (const LogLine &line : logLines(dir.path())) {
        if (line.field != QLatin1String("-") && line.outcome != QLatin1String("warning"))
            ++linesOfField[line.field.toInt()];
    }
    QList<QDateTime> expected;
    for (auto it = dueOfField.cbegin(); it != dueOfField.cend(); ++it) {
        if (it.value() > checkedUntil)
            continue;
        expected << it.value();
        // Each due field needs exactly one line: none means the call was missed, two means both
        // programs handled it.
        QVERIFY2(linesOfField.value(it.key()) == 1,
                 qPrintable(QStringLiteral("the call of %1 has %2 lines:\n%3")
                                .arg(it.value().time().toString())
                                .arg(linesOfField.value(it.key()))
                                .arg(logText(dir.path()))));
    }
    // dueOfField is keyed by field, so the due times are sorted to pair expected[i] with the i-th
    // onset.
    std::sort(expected.begin(), expected.end());
    // At least two calls from each program were waited for above, so four is the floor.
    QVERIFY2(expected.size() >= 4, qPrintable(QStringLiteral("%1 calls due by %2:\n%3")
                                                  .arg(expected.size())
                                                  .arg(checkedUntil.time().toString(), logText(dir.path()))));
    // Played lines must match the due calls one for one, with no extra plays.
    QCOMPARE(plays.size(), expected.size());

    // And heard so: one onset for each call, near its second.
    const QList<qsizetype> onsets = toneOnsets(capture, 0);
    QStringList heard;
    for (const qsizetype onset : onsets) {
        // The frame's offset from capture start in ms, added to captureStarted, gives its wall
        // time for the messages.
        const qint64 ms = (capture.timeOfFrame(onset) - captureStartedNs) / 1000000;
        heard << captureStarted.addMSecs(ms).time().toString(QStringLiteral("HH:mm:ss.zzz"));
    }
    QVERIFY2(onsets.size() == expected.size(),
             qPrintable(QStringLiteral("%1 calls due, heard %2: %3\n%4")
                            .arg(expected.size())
                            .arg(onsets.size())
                            .arg(heard.join(u' '), logText(dir.path()))));
    for (int i = 0; i < expected.size(); ++i) {
        const qint64 ms = (capture.timeOfFrame(onsets[i]) - captureStartedNs) / 1000000;
        const qint64 offMs = expected[i].msecsTo(captureStarted.addMSecs(ms));
        // Each onset must fall from 150 ms before its due second to 1.2 s after it.
        QVERIFY2(offMs > -150 && offMs < 1200,
                 qPrintable(QStringLiteral("the call of %1 heard at %2").arg(expected[i].time().toString(), heard[i])));
    }
    qInfo("window from %s, service again from %s, %lld ms after the window's end; %d calls heard once each",
          qPrintable(takenAt.time().toString()), qPrintable(backAt.time().toString()), tookMs, int(expected.size()));
}

QTEST_MAIN(tst_Corvaned)
#include "tst_corvaned.moc"
