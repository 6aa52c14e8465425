// A data folder as a unit brings it from the old Windows PC, played by the
// real player through the test sound server: field files naming drive paths
// and names in another letter case, a relative path with backslashes, a
// GBK playlist with CR LF and drive paths (one entry on a network share),
// and a URL typed in a path field. The schedule runs the way corvane runs
// it: the matcher's commands for a time, in the data folder.
#include "audiocapture.h"
#include "fieldfile.h"
#include "gbk.h"
#include "matcher.h"
#include "mediaplayer.h"
#include "schedulefiles.h"
#include "scheduletable.h"
#include "soundserver.h"
#include "tonefile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace corvane;
using namespace corvane::testsupport;

namespace {

constexpr double kToneDb = -30.0;
constexpr double kSilenceDb = -60.0;
constexpr int kMonday = 2;

// Serves one file over HTTP/1.0 to every request, or, when `answer` is
// false, accepts connections and never says a word, like a server that
// hangs.
class TinyHttpServer : public QObject
{
public:
    TinyHttpServer(const QByteArray &body, bool answer)
        : m_body(body)
        , m_answer(answer)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                if (m_answer)
                    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { respond(socket); });
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    QString url(const QString &name) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(name);
    }

private:
    void respond(QTcpSocket *socket)
    {
        if (!socket->peek(64 * 1024).contains("\r\n\r\n"))
            return;
        socket->readAll();
        socket->write("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: "
                      + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n");
        socket->write(m_body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_body;
    bool m_answer;
};

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestMigratedFolder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void field_callOfTheOldPcIsHeard_data();
    void field_callOfTheOldPcIsHeard();
    void playlist_gbkWithDrivePaths_playsItsEntriesAndSkipsTheNetworkOne();
    void field_urlPlaysAsInAPlaylist();
    void playlist_serverThatNeverAnswers_isSkippedAfterFiveSeconds();

private:
    QString data(const QString &name) const { return m_dir.filePath(QStringLiteral("data/") + name); }
    bool makeTone(const QString &name, double frequency, int ms);
    void setField(int index, const QString &text);
    // Runs the matcher for `time` over Monday's table as loaded from the
    // field files, and hands its commands to the player.
    void runScheduleAt(const QString &time);

    QTemporaryDir m_dir;
    QString m_startDir;
    std::unique_ptr<AudioCapture> m_capture;
    std::unique_ptr<MediaPlayer> m_player;
};

bool TestMigratedFolder::makeTone(const QString &name, double frequency, int ms)
{
    const QString path = data(name);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    if (!name.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive))
        return writeToneWav(path, {{frequency, ms, 0.5}});
    const QString wav = m_dir.filePath(QStringLiteral("source.wav"));
    QString error;
    if (!writeToneWav(wav, {{frequency, ms, 0.5}}) || !encodeMp3(wav, path, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

void TestMigratedFolder::setField(int index, const QString &text)
{
    const ScheduleFiles files(data(QString()));
    files.createSetupDir();
    QVERIFY(FieldFile::save(files.fieldPath(index, kMonday), text));
}

void TestMigratedFolder::runScheduleAt(const QString &time)
{
    ScheduleTable table;
    ScheduleFiles(QDir::currentPath()).loadDay(table, kMonday);
    issue(matchSchedule(time, table), *m_player);
}

void TestMigratedFolder::initTestCase()
{
    CORVANE_REQUIRE_SOUND_SERVER();
    QVERIFY(m_dir.isValid());
    QVERIFY(gbk::available());
    m_startDir = QDir::currentPath();

    // The sounds as copied from the old PC: the D: drive's folders into D/,
    // names as Windows showed them, which need not be as the fields say.
    QVERIFY(makeTone(QStringLiteral("起床号.MP3"), 600.0, 600));
    QVERIFY(makeTone(QStringLiteral("D/音乐/march.mp3"), 700.0, 600));
    QVERIFY(makeTone(QStringLiteral("音乐/午休.wav"), 800.0, 600));
    QVERIFY(makeTone(QStringLiteral("D/新闻/早间.mp3"), 900.0, 600));
    QVERIFY(makeTone(QStringLiteral("D/新闻/晚间.WAV"), 1000.0, 600));
    // The playlist as the old PC's player saved it: GBK, CR LF, drive paths.
    QVERIFY(writeBytes(data(QStringLiteral("D/新闻/今天.m3u")),
                       gbk::encode(QStringLiteral("#EXTM3U\r\n#EXTINF:1,早间\r\nD:\\新闻\\早间.MP3\r\n"
                                                  "\\\\server\\share\\新闻\\特别.mp3\r\n晚间.wav\r\n"))));

    setField(0, QStringLiteral("06:30:00"));                // reveille, by bare name
    setField(35, QStringLiteral("07:00:00"));
    setField(45, QStringLiteral("D:\\音乐\\MARCH.MP3"));     // drive path, another letter case
    setField(36, QStringLiteral("12:00:00"));
    setField(46, QStringLiteral("音乐\\午休.WAV"));           // relative, with backslashes
    setField(40, QStringLiteral("18:00:00"));
    setField(50, QStringLiteral("d:\\新闻\\今天.M3U"));       // the playlist

    m_capture = std::make_unique<AudioCapture>();
    QString error;
    QVERIFY2(m_capture->start(&error), qPrintable(error));
    QVERIFY(m_capture->waitForMs(100));
}

void TestMigratedFolder::init()
{
    // corvane runs in its data folder.
    QVERIFY(QDir::setCurrent(data(QString())));
    m_player = std::make_unique<MediaPlayer>();
    QVERIFY(m_capture->waitForQuiet(m_capture->frames(), 100, kSilenceDb, 10000) >= 0);
}

void TestMigratedFolder::cleanup()
{
    m_player.reset();
    QDir::setCurrent(m_startDir);
}

void TestMigratedFolder::field_callOfTheOldPcIsHeard_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<QString>("file");
    QTest::newRow("bugle call copied as 起床号.MP3") << "06:30:00" << 600.0 << "起床号.MP3";
    QTest::newRow("music on drive D, named in another letter case") << "07:00:00" << 700.0 << "D/音乐/march.mp3";
    QTest::newRow("relative path with backslashes") << "12:00:00" << 800.0 << "音乐/午休.wav";
}

void TestMigratedFolder::field_callOfTheOldPcIsHeard()
{
    QFETCH(QString, time);
    QFETCH(double, frequency);
    QFETCH(QString, file);
    QSignalSpy failed(m_player.get(), &MediaPlayer::entryFailed);
    const qsizetype mark = m_capture->frameNow();
    runScheduleAt(time);
    QVERIFY2(m_capture->waitForTone(frequency, kToneDb, mark, 8000) >= 0,
             qPrintable(QStringLiteral("%1 Hz not heard at %2").arg(frequency).arg(time)));
    QVERIFY(failed.isEmpty());
    QCOMPARE(m_player->currentEntry(), data(file));
}

void TestMigratedFolder::playlist_gbkWithDrivePaths_playsItsEntriesAndSkipsTheNetworkOne()
{
    QSignalSpy failed(m_player.get(), &MediaPlayer::entryFailed);
    QSignalSpy finished(m_player.get(), &MediaPlayer::finished);
    const qsizetype mark = m_capture->frameNow();
    runScheduleAt(QStringLiteral("18:00:00"));
    const qsizetype first = m_capture->waitForTone(900.0, kToneDb, mark, 8000);
    QVERIFY2(first >= 0, "the first entry (D:\\新闻\\早间.MP3) was not heard");
    const qsizetype second = m_capture->waitForTone(1000.0, kToneDb, first, 8000);
    QVERIFY2(second >= 0, "the last entry (晚间.wav beside the playlist) was not heard");
    QVERIFY(finished.wait(10000) || !finished.isEmpty());

    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().at(0).toString(), QStringLiteral("\\\\server\\share\\新闻\\特别.mp3"));
    QVERIFY2(failed.first().at(1).toString().contains(QLatin1String("network path")),
             qPrintable(failed.first().at(1).toString()));
}

void TestMigratedFolder::field_urlPlaysAsInAPlaylist()
{
    QVERIFY(makeTone(QStringLiteral("served/news.mp3"), 1100.0, 800));
    TinyHttpServer server(readBytes(data(QStringLiteral("served/news.mp3"))), true);
    QVERIFY(server.listen());
    const QString url = server.url(QStringLiteral("news.mp3"));
    QVERIFY(writeBytes(data(QStringLiteral("served/list.m3u")), url.toUtf8() + "\r\n"));

    // The same URL, first as a playlist entry, then typed in a path field.
    for (const QString &pathField : {data(QStringLiteral("served/list.m3u")), url}) {
        setField(41, QStringLiteral("19:00:00"));
        setField(51, pathField);
        QSignalSpy failed(m_player.get(), &MediaPlayer::entryFailed);
        const qsizetype mark = m_capture->frameNow();
        runScheduleAt(QStringLiteral("19:00:00"));
        QVERIFY2(m_capture->waitForTone(1100.0, kToneDb, mark, 10000) >= 0,
                 qPrintable(QStringLiteral("%1 was not heard").arg(pathField)));
        QVERIFY(failed.isEmpty());
        QCOMPARE(m_player->currentEntry(), url);
        m_player->stop();
        QVERIFY(m_capture->waitForQuiet(m_capture->frameNow(), 100, kSilenceDb, 5000) >= 0);
    }
}

void TestMigratedFolder::playlist_serverThatNeverAnswers_isSkippedAfterFiveSeconds()
{
    TinyHttpServer silent(QByteArray(), false);
    QVERIFY(silent.listen());
    const QString stalled = silent.url(QStringLiteral("live.mp3"));
    QVERIFY(makeTone(QStringLiteral("after.wav"), 1200.0, 600));
    QVERIFY(writeBytes(data(QStringLiteral("stalled.m3u")), stalled.toUtf8() + "\r\nafter.wav\r\n"));

    // A stand-in clock ticks all along: skipping the dead entry must not
    // hold up the event loop.
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestGap = 0;
    QTimer clock;
    clock.setInterval(50);
    connect(&clock, &QTimer::timeout, this, [&] {
        longestGap = qMax(longestGap, sinceTick.restart());
    });
    clock.start();

    QSignalSpy failed(m_player.get(), &MediaPlayer::entryFailed);
    QElapsedTimer waited;
    waited.start();
    const qsizetype mark = m_capture->frameNow();
    m_player->open(data(QStringLiteral("stalled.m3u")));
    // Without the limit the server's socket would hold the list for 15 s.
    const qsizetype after = m_capture->waitForTone(1200.0, kToneDb, mark, 11000);
    QVERIFY2(after >= 0, "the entry after the dead server was never played");
    qInfo("next entry heard %.1f s after open; longest clock gap %lld ms", waited.elapsed() / 1000.0, longestGap);
    QVERIFY2(waited.elapsed() >= 4500, "the remote entry was given up before its five seconds");
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().at(0).toString(), stalled);
    QVERIFY2(failed.first().at(1).toString().contains(QLatin1String("no sound")), qPrintable(failed.first().at(1).toString()));
    QVERIFY2(longestGap < 1000, qPrintable(QStringLiteral("the event loop stalled for %1 ms").arg(longestGap)));
}

QTEST_GUILESS_MAIN(TestMigratedFolder)
#include "tst_migratedfolder.moc"
