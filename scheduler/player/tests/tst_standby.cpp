// The player's standby over fake backends: an open uses a prepared backend
// only when it is ready, names the same file, plays into the same output,
// and the file is unchanged; in every other case the file plays the ordinary
// way and the standby never sounds. Unused standbys are dropped.
#include "mediaplayer.h"
#include "playbackbackend.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <optional>

using namespace corvane;

namespace {

// Writes what it is asked as "N load FILE paused|at once", "N start",
// "N retire" (N counts the backends from 1), and keeps the moment it was
// asked to sound at; the test emits its signals.
class FakeBackend final : public PlaybackBackend
{
    Q_OBJECT
public:
    FakeBackend(int number, QStringList *log)
        : m_number(number)
        , m_log(log)
    {
    }
    void load(const QString &entry, Mode mode, TimePoint at) override
    {
        write(QStringLiteral("load %1 %2").arg(entry, mode == Mode::Paused ? "paused" : "at once"));
        if (mode == Mode::PlayAtOnce)
            soundAt = at;
    }
    void start(TimePoint at) override
    {
        write(QStringLiteral("start"));
        soundAt = at;
    }
    void retire() override { write(QStringLiteral("retire")); }

    // When the entry was asked to sound; empty until it was.
    std::optional<TimePoint> soundAt;

private:
    void write(const QString &what) { *m_log << QStringLiteral("%1 %2").arg(m_number).arg(what); }
    int m_number;
    QStringList *m_log;
};

class FakePlatform final : public PlaybackPlatform
{
    Q_OBJECT
public:
    std::unique_ptr<PlaybackBackend> createBackend() override
    {
        auto backend = std::make_unique<FakeBackend>(int(backends.size()) + 1, &log);
        backends << backend.get();
        return backend;
    }
    QByteArray outputId() const override { return output; }
    bool hasOutput() const override { return true; }
    void restartSoundServer() { emit outputsChanged(); }

    QStringList log;
    QList<QPointer<FakeBackend>> backends;
    QByteArray output = "speakers";
};

enum class Disturbance {
    None,
    AnotherFileOpened,
    NotReadyYet,
    OutputChanged,
    SoundServerRestarted,
    StandbyFailed,
    FileReplaced,
    FailedAtStart,
};

// The player resolves each name it is given on a thread of its own, named
// "corvane-names", which hands the result to the player's thread and ends.
// Once none of them is left, every result is in the player's event queue,
// and a call queued to the player's thread after that runs after them all:
// when it has run, the player has acted on every name it was given, so
// that nothing happened is seen, not guessed from a pause.
bool namesResolving()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "corvane-names")
            return true;
    }
    return false;
}

bool everyNameHandled(QObject *player)
{
    if (!QTest::qWaitFor([] { return !namesResolving(); }, 5000))
        return false;
    bool handled = false;
    QMetaObject::invokeMethod(player, [&handled] { handled = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&handled] { return handled; }, 5000);
}

} // namespace

Q_DECLARE_METATYPE(Disturbance)

class TestStandby : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void open_startsTheReadyStandby();
    void open_playsTheOrdinaryWayWhenTheStandbyCannotServe_data();
    void open_playsTheOrdinaryWayWhenTheStandbyCannotServe();
    void open_preparedThenOrdinaryFailure_isReportedOnce();
    void prepare_sameFileAgainKeepsOneStandby_anotherReplacesIt();
    void prepare_remoteOrEmpty_preparesNothing();
    void standby_unusedIsDropped_hintsKeepItAlive();
    void stop_leavesTheStandbyForItsCall();
    void playlist_preparesItsFirstEntry();
    void open_firstEntrySoundsTheStartDelayAfterTheOpen_data();
    void open_firstEntrySoundsTheStartDelayAfterTheOpen();
    void missing_isReportedApartFromFailures();
    void progress_whileSoundingOnceASecondThenNothingPlays_data();
    void progress_whileSoundingOnceASecondThenNothingPlays();

private:
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // The log of backend `number` only, without its number.
    QStringList logOf(int number) const;

    QTemporaryDir m_dir;
    QString m_startDir = QDir::currentPath();
    FakePlatform *m_platform = nullptr;
    std::unique_ptr<MediaPlayer> m_player;
};

QStringList TestStandby::logOf(int number) const
{
    QStringList out;
    const QString prefix = QStringLiteral("%1 ").arg(number);
    for (const QString &line : m_platform->log) {
        if (line.startsWith(prefix))
            out << line.mid(prefix.size());
    }
    return out;
}

void TestStandby::init()
{
    QVERIFY(m_dir.isValid());
    auto platform = std::make_unique<FakePlatform>();
    m_platform = platform.get();
    m_player = std::make_unique<MediaPlayer>(std::move(platform));
}

void TestStandby::cleanup()
{
    m_player.reset();
    m_platform = nullptr;
    QDir::setCurrent(m_startDir);
}

void TestStandby::open_startsTheReadyStandby()
{
    QSignalSpy started(m_player.get(), &MediaPlayer::entryStarted);
    QSignalSpy sounding(m_player.get(), &MediaPlayer::entrySounding);
    m_player->prepare(file("call.mp3"));
    QTRY_COMPARE(m_platform->log, QStringList{"1 load " + file("call.mp3") + " paused"});
    QVERIFY(m_player->preparedEntry().isEmpty());
    emit m_platform->backends[0]->ready();
    QCOMPARE(m_player->preparedEntry(), file("call.mp3"));

    m_player->stop();
    m_player->open(file("call.mp3"));
    QTRY_COMPARE(m_platform->log.mid(1), QStringList{"1 start"});
    QCOMPARE(m_platform->backends.size(), 1);
    QCOMPARE(started.count(), 1);
    QVERIFY(m_player->preparedEntry().isEmpty());
    QCOMPARE(m_player->currentEntry(), file("call.mp3"));

    emit m_platform->backends[0]->sounding();
    emit m_platform->backends[0]->sounding();
    QCOMPARE(sounding.count(), 1);
    QCOMPARE(sounding.at(0).at(0).toString(), file("call.mp3"));
}

void TestStandby::open_playsTheOrdinaryWayWhenTheStandbyCannotServe_data()
{
    QTest::addColumn<Disturbance>("disturbance");
    // What the standby (backend 1) is asked, and whether it is still held
    // for a later open when the opened file has started.
    QTest::addColumn<QStringList>("standbyLog");
    QTest::addColumn<bool>("standbyKept");

    const QStringList dropped{"load @ paused", "retire"};
    QTest::newRow("the table now opens another file")
        << Disturbance::AnotherFileOpened << QStringList{"load @ paused"} << true;
    QTest::newRow("not ready yet") << Disturbance::NotReadyYet << dropped << false;
    QTest::newRow("the default output changed") << Disturbance::OutputChanged << dropped << false;
    QTest::newRow("the sound server restarted") << Disturbance::SoundServerRestarted << dropped << false;
    QTest::newRow("the standby failed") << Disturbance::StandbyFailed << dropped << false;
    QTest::newRow("the file was replaced")
        << Disturbance::FileReplaced << QStringList{"load @ paused", "start", "retire"} << false;
    QTest::newRow("it failed when started")
        << Disturbance::FailedAtStart << QStringList{"load @ paused", "start", "retire"} << false;
}

void TestStandby::open_playsTheOrdinaryWayWhenTheStandbyCannotServe()
{
    QFETCH(Disturbance, disturbance);
    QFETCH(QStringList, standbyLog);
    QFETCH(bool, standbyKept);
    QSignalSpy started(m_player.get(), &MediaPlayer::entryStarted);
    QSignalSpy sounding(m_player.get(), &MediaPlayer::entrySounding);
    QSignalSpy failed(m_player.get(), &MediaPlayer::entryFailed);

    const QString call = file("call.mp3");
    m_player->prepare(call);
    QTRY_COMPARE(m_platform->backends.size(), 1);
    QPointer<FakeBackend> standby = m_platform->backends.at(0);
    if (disturbance != Disturbance::NotReadyYet)
        emit standby->ready();

    QString opened = call;
    switch (disturbance) {
    case Disturbance::AnotherFileOpened:
        opened = file("other.mp3");
        break;
    case Disturbance::OutputChanged:
        m_platform->output = "headphones";
        break;
    case Disturbance::SoundServerRestarted:
        m_platform->restartSoundServer();
        QCOMPARE(logOf(1).last(), QStringLiteral("retire")); // at once, not at the open
        break;
    case Disturbance::StandbyFailed:
        emit standby->failed(QStringLiteral("Connection terminated"));
        QCOMPARE(logOf(1).last(), QStringLiteral("retire"));
        break;
    default:
        break;
    }

    m_player->stop();
    m_player->open(opened);
    if (disturbance == Disturbance::FileReplaced || disturbance == Disturbance::FailedAtStart) {
        QTRY_COMPARE(logOf(1).last(), QStringLiteral("start"));
        if (disturbance == Disturbance::FileReplaced)
            emit standby->stale();
        else
            emit standby->failed(QStringLiteral("Connection terminated"));
    }

    // The opened file is loaded by a backend of its own and told to play.
    QTRY_COMPARE(m_platform->backends.size(), 2);
    QCOMPARE(logOf(2), QStringList{"load " + opened + " at once"});
    QCOMPARE(logOf(1), standbyLog.replaceInStrings("@", call));
    QCOMPARE(m_player->preparedEntry(), standbyKept ? call : QString());

    // Only the ordinary backend's sound counts, and nothing failed.
    if (standby)
        emit standby->sounding();
    QVERIFY(sounding.isEmpty());
    emit m_platform->backends.at(1)->sounding();
    QCOMPARE(sounding.count(), 1);
    QCOMPARE(started.count(), 1);
    QVERIFY(failed.isEmpty());
    QCOMPARE(m_player->currentEntry(), opened);
}

void TestStandby::open_preparedThenOrdinaryFailure_isReportedOnce()
{
    QSignalSpy failed(m_player.get(), &MediaPlayer::entryFailed);
    QSignalSpy finished(m_player.get(), &MediaPlayer::finished);
    m_player->prepare(file("call.mp3"));
    QTRY_COMPARE(m_platform->backends.size(), 1);
    emit m_platform->backends.at(0)->ready();
    m_player->open(file("call.mp3"));
    QTRY_COMPARE(logOf(1).last(), QStringLiteral("start"));
    emit m_platform->backends.at(0)->failed(QStringLiteral("Connection terminated"));
    QTRY_COMPARE(m_platform->backends.size(), 2);
    emit m_platform->backends.at(1)->failed(QStringLiteral("invalid media"));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("invalid media"));
    QCOMPARE(m_platform->backends.size(), 2);
}

void TestStandby::prepare_sameFileAgainKeepsOneStandby_anotherReplacesIt()
{
    m_player->prepare(file("a.mp3"));
    m_player->prepare(file("a.mp3"));
    QTRY_COMPARE(m_platform->backends.size(), 1);
    emit m_platform->backends.at(0)->ready();
    m_player->prepare(file("a.mp3"));
    QVERIFY(everyNameHandled(m_player.get()));
    QCOMPARE(m_platform->backends.size(), 1);
    QCOMPARE(m_player->preparedEntry(), file("a.mp3"));

    m_player->prepare(file("b.mp3"));
    QTRY_COMPARE(m_platform->log, (QStringList{"1 load " + file("a.mp3") + " paused", "1 retire",
                                           "2 load " + file("b.mp3") + " paused"}));
    QVERIFY(m_player->preparedEntry().isEmpty());

    // A bare name is the file of that name in the current directory.
    QDir::setCurrent(m_dir.path());
    emit m_platform->backends.at(1)->ready();
    m_player->prepare(QStringLiteral("b.mp3"));
    QVERIFY(everyNameHandled(m_player.get()));
    QCOMPARE(m_platform->backends.size(), 2);
    QCOMPARE(m_player->preparedEntry(), file("b.mp3"));
}

void TestStandby::prepare_remoteOrEmpty_preparesNothing()
{
    m_player->prepare(QString());
    m_player->prepare(QStringLiteral("http://radio.example/news.mp3"));
    QVERIFY(everyNameHandled(m_player.get()));
    QVERIFY(m_platform->log.isEmpty());
}

void TestStandby::standby_unusedIsDropped_hintsKeepItAlive()
{
    m_player->setStandbyLifetime(std::chrono::milliseconds(300));
    m_player->prepare(file("a.mp3"));
    QTRY_COMPARE(m_platform->backends.size(), 1);
    emit m_platform->backends.at(0)->ready();
    // Hints every 100 ms keep it well past its lifetime: the pauses between
    // them are what is tested.
    for (int i = 0; i < 6; ++i) {
        QTest::qWait(100);
        m_player->prepare(file("a.mp3"));
    }
    QCOMPARE(logOf(1), QStringList{"load " + file("a.mp3") + " paused"});
    // Without hints it goes.
    QTRY_COMPARE_WITH_TIMEOUT(logOf(1).last(), QStringLiteral("retire"), 5000);
    QVERIFY(m_player->preparedEntry().isEmpty());
    m_player->open(file("a.mp3"));
    QTRY_COMPARE(logOf(2), QStringList{"load " + file("a.mp3") + " at once"});
}

void TestStandby::stop_leavesTheStandbyForItsCall()
{
    m_player->prepare(file("call.mp3"));
    QTRY_COMPARE(m_platform->backends.size(), 1);
    emit m_platform->backends.at(0)->ready();
    m_player->open(file("music.mp3")); // manual play of something else
    QTRY_COMPARE(m_platform->backends.size(), 2);
    m_player->stop();
    QCOMPARE(logOf(2), (QStringList{"load " + file("music.mp3") + " at once", "retire"}));
    m_player->stop();
    m_player->open(file("call.mp3"));
    QTRY_COMPARE(logOf(1), (QStringList{"load " + file("call.mp3") + " paused", "start"}));
}

void TestStandby::playlist_preparesItsFirstEntry()
{
    QFile list(file("list.m3u"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("#EXTM3U\nfirst.mp3\nsecond.wav\n");
    list.close();

    m_player->prepare(file("list.m3u"));
    QTRY_COMPARE(m_platform->backends.size(), 1);
    QCOMPARE(logOf(1), QStringList{"load " + file("first.mp3") + " paused"});
    emit m_platform->backends.at(0)->ready();

    m_player->open(file("list.m3u"));
    QTRY_COMPARE(logOf(1).last(), QStringLiteral("start"));
    emit m_platform->backends.at(0)->ended();
    QTRY_COMPARE(m_platform->backends.size(), 2);
    QCOMPARE(logOf(2), QStringList{"load " + file("second.wav") + " at once"});
    QCOMPARE(logOf(1).last(), QStringLiteral("retire"));
}

void TestStandby::open_firstEntrySoundsTheStartDelayAfterTheOpen_data()
{
    QTest::addColumn<bool>("prepared");
    QTest::newRow("ordinary") << false;
    QTest::newRow("prepared") << true;
}

void TestStandby::open_firstEntrySoundsTheStartDelayAfterTheOpen()
{
    // The moment counts from the open, not from when the playlist was read
    // or the backend was reached; the entries after the first play at once.
    using namespace std::chrono_literals;
    QFETCH(bool, prepared);
    QFile list(file("list.m3u"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("#EXTM3U\nfirst.mp3\nsecond.wav\n");
    list.close();
    if (prepared) {
        m_player->prepare(file("list.m3u"));
        QTRY_COMPARE(m_platform->backends.size(), 1);
        emit m_platform->backends.at(0)->ready();
    }
    m_player->setStartDelay(700ms);
    QCOMPARE(m_player->startDelay(), 700ms);

    const auto before = std::chrono::steady_clock::now();
    m_player->open(file("list.m3u"));
    const auto after = std::chrono::steady_clock::now();
    // Reading the playlist takes the player a while.
    QTRY_COMPARE(m_platform->backends.size(), 1);
    FakeBackend *first = m_platform->backends.at(0);
    QTRY_VERIFY(first->soundAt.has_value());
    QCOMPARE(logOf(1).last(), prepared ? QStringLiteral("start") : "load " + file("first.mp3") + " at once");
    QVERIFY(*first->soundAt >= before + 700ms);
    QVERIFY(*first->soundAt <= after + 700ms);

    emit first->ended();
    QTRY_COMPARE(m_platform->backends.size(), 2);
    FakeBackend *second = m_platform->backends.at(1);
    QVERIFY(second->soundAt.has_value());
    QVERIFY(*second->soundAt <= std::chrono::steady_clock::now());

    // A negative delay is none, and none is longer than a second.
    m_player->setStartDelay(-5ms);
    QCOMPARE(m_player->startDelay(), 0ms);
    m_player->setStartDelay(5000ms);
    QCOMPARE(m_player->startDelay(), 1000ms);
}

void TestStandby::missing_isReportedApartFromFailures()
{
    QSignalSpy missing(m_player.get(), &MediaPlayer::entryMissing);
    QSignalSpy failed(m_player.get(), &MediaPlayer::entryFailed);
    QSignalSpy finished(m_player.get(), &MediaPlayer::finished);

    // A standby whose file is missing is dropped, and says nothing.
    m_player->prepare(file("gone.mp3"));
    QTRY_COMPARE(m_platform->backends.size(), 1);
    emit m_platform->backends.at(0)->missing();
    QCOMPARE(logOf(1).last(), QStringLiteral("retire"));
    QVERIFY(missing.isEmpty());

    m_player->open(file("gone.mp3"));
    QTRY_COMPARE(m_platform->backends.size(), 2);
    emit m_platform->backends.at(1)->missing();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(missing.count(), 1);
    QCOMPARE(missing.at(0).at(0).toString(), file("gone.mp3"));
    QVERIFY(failed.isEmpty());

    m_player->open(file("broken.mp3"));
    QTRY_COMPARE(m_platform->backends.size(), 3);
    emit m_platform->backends.at(2)->failed(QStringLiteral("invalid media"));
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(missing.count(), 1);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("invalid media"));
}

void TestStandby::progress_whileSoundingOnceASecondThenNothingPlays_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("stop") << "stop";
    QTest::newRow("ended") << "ended";
    QTest::newRow("another open") << "open";
}

// Nothing is told before the first sound; then what sounds, its length once
// known and how far it has got, once a second; and once that nothing plays
// when it ends, however it ends.
void TestStandby::progress_whileSoundingOnceASecondThenNothingPlays()
{
    QFETCH(QString, end);
    QList<Player::Progress> told;
    m_player->setProgressListener([&told](const Player::Progress &progress) { told << progress; });
    m_player->open(file("song.mp3"));
    QTRY_COMPARE(m_platform->backends.size(), 1);
    emit m_platform->backends.at(0)->durationKnown(220'000);
    QVERIFY(told.isEmpty());
    emit m_platform->backends.at(0)->sounding();
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.at(0).entry, file("song.mp3"));
    QCOMPARE(told.at(0).duration, std::chrono::milliseconds(220'000));
    QTRY_COMPARE_WITH_TIMEOUT(told.size(), 2, 3000);
    QCOMPARE(told.at(1).entry, file("song.mp3"));
    QVERIFY(told.at(1).position >= std::chrono::milliseconds(900));
    QVERIFY(told.at(1).position < std::chrono::milliseconds(2000));

    if (end == QLatin1String("stop"))
        m_player->stop();
    else if (end == QLatin1String("ended"))
        emit m_platform->backends.at(0)->ended();
    else
        m_player->open(file("other.mp3"));
    QTRY_COMPARE(told.size(), 3);
    QVERIFY(told.at(2).entry.isEmpty());
    // And nothing more until something sounds again: a second's silence
    // from the progress report is the behaviour tested, so the test waits
    // longer than its interval.
    QTest::qWait(1200);
    QCOMPARE(told.size(), 3);
    m_player->setProgressListener({});
}

QTEST_GUILESS_MAIN(TestStandby)
#include "tst_standby.moc"
