// The day-ahead check: every file a day's table names for a set time,
// looked for as the player looks for it, over real folders with missing
// files, FIFOs (never opened), folders, text in place of sound and
// playlists with bad entries; and the checker that runs it off the
// caller's thread, where a hanging check holds up neither the caller nor
// the next check.
#include "dayaheadcheck.h"

#include "blockguard.h"
#include "testfiles.h"
#include "scheduletable.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace corvane;
using corvane::testsupport::writeBytes;

namespace {

// An MPEG-1 layer III frame header: enough for the look at the first bytes.
const QByteArray Mp3 = QByteArray("\xFF\xFB\x90\x64", 4) + QByteArray(400, '\0');

// Makes `entry` below `dir`: "NAME" an MP3, "NAME=<FIFO>" a FIFO,
// "NAME=<DIR>" a folder, "NAME=TEXT" a file holding TEXT (a playlist, or
// text in place of a sound).
bool make(const QString &dir, const QString &entry)
{
    // Only the first '=' splits the entry, so the text after it is kept whole; "空.wav=" gives an
    // empty content, and "D/音乐/march.mp3" (no '=') gives dir/D/音乐/march.mp3 holding the MP3 bytes.
    const qsizetype eq = entry.indexOf(u'=');
    const QString path = dir + u'/' + (eq < 0 ? entry : entry.left(eq));
    const QString content = eq < 0 ? QString() : entry.mid(eq + 1);
    if (eq < 0)
        return writeBytes(path, Mp3);
    // mkfifo does not create parent folders, so they are made first; the FIFO is mode 0600, and a
    // failure of either step returns false, which the caller reports with the entry's text.
    if (content == QLatin1String("<FIFO>"))
        return QDir().mkpath(QFileInfo(path).absolutePath())
               && ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    // mkpath creates the folder and any missing parents, so "D/音乐=<DIR>" needs no separate entry
    // for D.
    if (content == QLatin1String("<DIR>"))
        return QDir().mkpath(path);
    // Any other content is written as UTF-8, and an empty content makes an empty file, as the
    // "空.wav=" entry needs.
    return writeBytes(path, content.toUtf8());
}

// Findings are reduced to their text() so data rows can compare plain strings; the order
// checkDayAhead returned is kept.
QStringList texts(const QList<DayAheadFinding> &findings)
{
    QStringList out;
    for (const DayAheadFinding &f : findings)
        out << f.text();
    return out;
}

// A table whose every field is the placeholder, with `fields` set.
ScheduleTable tableWith(const QMap<int, QString> &fields)
{
    // fillEmptyFields runs first, so every field not named in `fields` holds the placeholder; the
    // "placeholder path with a time set" row sets only field 40's time and expects its path to be
    // reported missing.
    ScheduleTable table;
    table.fillEmptyFields();
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        table.setField(it.key(), it.value());
    return table;
}

// Every bugle call's file, so only what a row adds is found.
QStringList allCalls()
{
    // Rows create these files (or slices of them) so that bugle calls with a time set find their
    // files.
    QStringList files;
    for (int row = 0; row < ScheduleTable::BugleCallCount; ++row)
        files << ScheduleTable::bugleCallFile(row);
    return files;
}

} // namespace

class TestDayAheadCheck : public QObject
{
    Q_OBJECT
private slots:
    void check_findsWhatWillNotPlay_data();
    void check_findsWhatWillNotPlay();
    void check_playlistEntry_namesEntryLineAndWhereItWasLookedFor();
    void check_midiWithoutSoundfont_cannotPlay();
    void checker_reportsTheFindingsFromAnotherThread();
    void checker_hangingCheck_holdsUpNeitherCallerNorNextCheck();
    void checker_beyondMaxRunning_theLatestWaitsForAThread();
};

void TestDayAheadCheck::check_findsWhatWillNotPlay_data()
{
    QTest::addColumn<QMap<int, QString>>("fields");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected");

    // Captions of bugle rows 0 and 6, used to build the expected texts for calls whose files are
    // left out.
    const QString wakeUp = ScheduleTable::bugleCallCaption(0);
    const QString lightsOut = ScheduleTable::bugleCallCaption(6);
    const QStringList calls = allCalls();
    using Fields = QMap<int, QString>;

    QTest::newRow("every file there")
        << Fields{{0, "06:30:00"}, {35, "08:00:00"}, {45, "音乐/国歌.mp3"}} << calls + QStringList{"音乐/国歌.mp3"}
        << QStringList{};
    // Field 45's file is named but not created, so the item timed by field 35 is reported missing.
    QTest::newRow("missing item file")
        << Fields{{35, "08:00:00"}, {45, "国歌.mp3"}} << calls << QStringList{"08:00:00 音乐一 文件缺失"};
    QTest::newRow("placeholder path with a time set")
        << Fields{{40, "08:00:00"}} << calls << QStringList{"08:00:00 新闻一 文件缺失"};
    QTest::newRow("FIFO in place of the file is never opened")
        << Fields{{35, "08:00:00"}, {45, "管道.mp3"}} << calls + QStringList{"管道.mp3=<FIFO>"}
        << QStringList{"08:00:00 音乐一 不是普通文件"};
    // "D:\\音乐" is looked for as D/音乐 under the data folder; a folder there is reported as not a
    // regular file.
    QTest::newRow("folder in place of the file")
        << Fields{{36, "08:00:00"}, {46, "D:\\音乐"}} << calls + QStringList{"D/音乐=<DIR>"}
        << QStringList{"08:00:00 音乐二 不是普通文件"};
    QTest::newRow("text named .mp3, and an empty file")
        << Fields{{35, "08:00:00"}, {45, "说明.mp3"}, {41, "09:00:00"}, {51, "空.wav"}}
        << calls + QStringList{"说明.mp3=这不是声音", "空.wav="}
        << QStringList{"08:00:00 音乐一 文件无法播放", "09:00:00 新闻二 文件无法播放"};
    // Both the drive letter "d:" and "MARCH.MP3" differ in case from the created D/音乐/march.mp3,
    // and nothing is reported.
    QTest::newRow("old PC's drive path found in its drive folder, letter case ignored")
        << Fields{{35, "08:00:00"}, {45, "d:\\音乐\\MARCH.MP3"}} << calls + QStringList{"D/音乐/march.mp3"}
        << QStringList{};
    QTest::newRow("old PC's drive path missing")
        << Fields{{35, "08:00:00"}, {45, "D:\\音乐\\国歌.mp3"}} << calls << QStringList{"08:00:00 音乐一 文件缺失"};
    // calls.mid(1, 5) creates only rows 1 to 5, so row 0's file is missing at both of its times
    // (fields 0 and 2) and row 6's file at field 30's time: three findings.
    QTest::newRow("bugle call missing: once for each time of its row")
        << Fields{{0, "06:30:00"}, {2, "12:00:00"}, {30, "21:30:00"}}
        << calls.mid(1, 5) << QStringList{"06:30:00 " + wakeUp + " 文件缺失", "12:00:00 " + wakeUp + " 文件缺失",
                                          "21:30:00 " + lightsOut + " 文件缺失"};
    QTest::newRow("bugle call FIFO")
        << Fields{{0, "06:30:00"}} << calls.mid(1) + QStringList{calls[0] + "=<FIFO>"}
        << QStringList{"06:30:00 " + wakeUp + " 不是普通文件"};
    // "6:30", "未设定" and "25:00:00" are not valid times, so those fields are not checked even
    // though no file exists at all.
    QTest::newRow("nothing without a valid time")
        << Fields{{0, "6:30"}, {35, "未设定"}, {45, "没有.mp3"}, {36, "25:00:00"}, {46, "没有.mp3"}} << QStringList{}
        << QStringList{};
    // A trailing CRLF after the time still counts as the time 08:00:00.
    QTest::newRow("time followed by a line break counts")
        << Fields{{35, "08:00:00\r\n"}, {45, "没有.mp3"}} << calls << QStringList{"08:00:00 音乐一 文件缺失"};
    QTest::newRow("playlist: each bad entry with its line")
        << Fields{{35, "08:00:00"}, {45, "D:\\lists\\今天.m3u"}}
        << calls + QStringList{"D/音乐/国歌.mp3", "D/lists/管道.mp3=<FIFO>", "D/lists/坏.mp3=hello",
                               "D/lists/今天.m3u=#EXTM3U\nD:\\音乐\\国歌.mp3\nD:\\音乐\\没有.mp3\n\n管道.mp3\n坏.mp3\n"
                               "other.m3u\nhttp://radio.example/a.mp3\n",
                               "D/lists/other.m3u=国歌.mp3\n"}
        << QStringList{"08:00:00 音乐一 列表第3行 没有.mp3 文件缺失", "08:00:00 音乐一 列表第5行 管道.mp3 不是普通文件",
                       "08:00:00 音乐一 列表第6行 坏.mp3 文件无法播放", "08:00:00 音乐一 列表第7行 other.m3u 文件无法播放"};
    // The playlist itself is a FIFO, so it is reported as not a regular file with no line number.
    QTest::newRow("FIFO playlist is never opened")
        << Fields{{35, "08:00:00"}, {45, "今天.m3u"}} << calls + QStringList{"今天.m3u=<FIFO>"}
        << QStringList{"08:00:00 音乐一 不是普通文件"};
    // A missing playlist is reported like a missing file, with no line; one holding only the
    // header and a blank line is reported as unplayable.
    QTest::newRow("missing playlist, and one without entries")
        << Fields{{35, "08:00:00"}, {45, "没有.m3u"}, {36, "08:30:00"}, {46, "空.m3u"}}
        << calls + QStringList{"空.m3u=#EXTM3U\n\n"}
        << QStringList{"08:00:00 音乐一 文件缺失", "08:30:00 音乐二 文件无法播放"};
    // The URL gives no finding; the UNC path is reported as unplayable without being opened.
    QTest::newRow("URL passes, network path never opened")
        << Fields{{35, "08:00:00"}, {45, "http://radio.example/news.mp3"}, {36, "08:30:00"},
                  {46, "\\\\bugle-pc\\sounds\\a.mp3"}}
        << calls << QStringList{"08:30:00 音乐二 文件无法播放"};
    // Findings are ordered by time, not by field: field 40 (07:00), field 5 (12:00), then field 35
    // (20:00); leaving out calls[1] makes row 1's call missing at field 5's time.
    QTest::newRow("findings in the order of their times")
        << Fields{{35, "20:00:00"}, {45, "a.mp3"}, {40, "07:00:00"}, {50, "b.mp3"}, {5, "12:00:00"}}
        << calls.mid(0, 1) + calls.mid(2)
        << QStringList{"07:00:00 新闻一 文件缺失", "12:00:00 " + ScheduleTable::bugleCallCaption(1) + " 文件缺失",
                       "20:00:00 音乐一 文件缺失"};
}

void TestDayAheadCheck::check_findsWhatWillNotPlay()
{
    using Fields = QMap<int, QString>;
    QFETCH(Fields, fields);
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);

    // QTemporaryDir deletes the folder and everything in it when it goes out of scope.
    QTemporaryDir dir;
    for (const QString &entry : files)
        QVERIFY2(make(dir.path(), entry), qPrintable(entry));
    // A FIFO opened for reading would wait here for a writer.
    QTemporaryDir fonts;
    // A soundfont in the folder passed as the third argument;
    // check_midiWithoutSoundfont_cannotPlay shows that MIDI files count as playable only with one
    // present.
    QVERIFY(make(fonts.path(), QStringLiteral("TimGM6mb.sf2=RIFF")));
    const testsupport::BlockGuard guard(20);
    // checkDayAhead runs on the test's own thread, so a FIFO it opened would hold the test here.
    const QList<DayAheadFinding> findings = checkDayAhead(tableWith(fields), dir.path(), {fonts.path()});
    QCOMPARE(texts(findings), expected);
}

void TestDayAheadCheck::check_playlistEntry_namesEntryLineAndWhereItWasLookedFor()
{
    QTemporaryDir dir;
    QVERIFY(make(dir.path(), QStringLiteral("D/lists/今天.m3u=a.mp3\r\nD:\\音乐\\没有.mp3\r\n")));
    QVERIFY(make(dir.path(), QStringLiteral("D/lists/a.mp3")));
    const QList<DayAheadFinding> findings =
        checkDayAhead(tableWith({{44, "18:00:00"}, {54, "D:\\lists\\今天.m3u"}}), dir.path());
    QCOMPARE(findings.size(), 1);
    const DayAheadFinding &f = findings[0];
    QCOMPARE(f.time, QStringLiteral("18:00:00"));
    QCOMPARE(f.field, 44);
    QCOMPARE(f.role, QStringLiteral("新闻五"));
    // file keeps the entry as written in the playlist and location the path it was looked for
    // under the data folder, while text() shows only the file name.
    QCOMPARE(f.file, QStringLiteral("D:\\音乐\\没有.mp3"));
    QCOMPARE(f.location, dir.filePath(QStringLiteral("D/音乐/没有.mp3")));
    QCOMPARE(f.playlistLine, 2);
    QCOMPARE(f.problem, DayAheadFinding::Problem::Missing);
    QCOMPARE(f.reason, QStringLiteral("no such file"));
    QCOMPARE(f.text(), QStringLiteral("18:00:00 新闻五 列表第2行 没有.mp3 文件缺失"));
}

void TestDayAheadCheck::check_midiWithoutSoundfont_cannotPlay()
{
    QTemporaryDir dir;
    // A file beginning with "MThd", named once directly and once, with an upper-case extension,
    // through a playlist.
    QVERIFY(make(dir.path(), QStringLiteral("march.mid=MThd")));
    QVERIFY(make(dir.path(), QStringLiteral("list.m3u=march.MID\n")));
    QTemporaryDir fonts;
    const ScheduleTable table = tableWith({{35, "08:00:00"}, {45, "march.mid"}, {36, "09:00:00"}, {46, "list.m3u"}});
    // With an empty font folder, both the direct file and the playlist entry are reported as
    // unplayable.
    QCOMPARE(texts(checkDayAhead(table, dir.path(), {fonts.path()})),
             (QStringList{"08:00:00 音乐一 文件无法播放", "09:00:00 音乐二 列表第1行 march.MID 文件无法播放"}));
    // The upper-case .SF2 extension is accepted, and with that font present both MIDI uses pass.
    QVERIFY(make(fonts.path(), QStringLiteral("TimGM6mb.SF2=RIFF")));
    QCOMPARE(texts(checkDayAhead(table, dir.path(), {fonts.path()})), QStringList{});
}

void TestDayAheadCheck::checker_reportsTheFindingsFromAnotherThread()
{
    QTemporaryDir dir;
    QVERIFY(make(dir.path(), QStringLiteral("管道.mp3=<FIFO>")));
    const ScheduleTable table = tableWith({{35, "08:00:00"}, {45, "管道.mp3"}, {36, "09:00:00"}, {46, "没有.mp3"}});
    DayAheadChecker checker;
    QSignalSpy spy(&checker, &DayAheadChecker::checked);
    checker.check(table, dir.path());
    QVERIFY(spy.wait(10000));
    // The signal's first argument carries the findings list as a QVariant.
    const auto findings = spy.at(0).at(0).value<QList<DayAheadFinding>>();
    QCOMPARE(findings, checkDayAhead(table, dir.path()));
    QCOMPARE(texts(findings), (QStringList{"08:00:00 音乐一 不是普通文件", "09:00:00 音乐二 文件缺失"}));
    // QTRY is used because running() may drop to 0 only after the signal has been delivered.
    QTRY_COMPARE(checker.running(), 0);
}

namespace {

// A check that waits at a gate of its own until the test opens it, as one
// stuck on a hung network path would; the finding names its table's field
// 35, so a test sees which check reported.
struct GatedChecks
{
    // The check function runs on the checker's threads while the test calls waiting() and
    // openAll(), so gates and gated are touched only under this mutex.
    QMutex mutex;
    QList<std::shared_ptr<QSemaphore>> gates;
    QSet<QString> gated; // field 35 texts whose checks wait

    DayAheadChecker::CheckFunction function()
    {
        // The lambda captures this, so GatedChecks must outlive every check; each test declares it
        // before the checker, which is therefore destroyed first.
        return [this](const ScheduleTable &table, const QString &) {
            std::shared_ptr<QSemaphore> gate;
            {
                const QMutexLocker lock(&mutex);
                // The gate is created under the lock but acquired outside it; waiting while
                // holding the mutex would block waiting() and openAll() forever.
                if (gated.contains(table.field(35))) {
                    // A new QSemaphore holds 0, so acquire blocks until release; the shared_ptr
                    // keeps it alive in both the list and the waiting thread.
                    gate = std::make_shared<QSemaphore>();
                    gates << gate;
                }
            }
            if (gate)
                gate->acquire();
            DayAheadFinding f;
            f.time = table.field(35);
            return QList<DayAheadFinding>{f};
        };
    }
    // How many checks wait at their gates.
    int waiting()
    {
        const QMutexLocker lock(&mutex);
        // Counts every gate ever created, released or not, so it tells how many checks reached
        // their gate.
        return int(gates.size());
    }
    void openAll()
    {
        const QMutexLocker lock(&mutex);
        for (const auto &gate : std::as_const(gates))
            gate->release();
    }
};

QString reportedTime(const QSignalSpy &spy, int index)
{
    // value(0) yields a default finding with an empty time if a signal carried no findings.
    return spy.at(index).at(0).value<QList<DayAheadFinding>>().value(0).time;
}

} // namespace

void TestDayAheadCheck::checker_hangingCheck_holdsUpNeitherCallerNorNextCheck()
{
    GatedChecks checks;
    checks.gated = {QStringLiteral("stuck")};
    DayAheadChecker checker(checks.function());
    QSignalSpy spy(&checker, &DayAheadChecker::checked);

    // check() returns while its check hangs: the test goes on.
    checker.check(tableWith({{35, "stuck"}}), QString());
    // Waits until the stuck check has actually reached its gate before the next check starts.
    QTRY_COMPARE(checks.waiting(), 1);
    QCOMPARE(checker.running(), 1);
    // "next" is not gated, so it runs on another thread while "stuck" still holds one.
    checker.check(tableWith({{35, "next"}}), QString());
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(reportedTime(spy, 0), QStringLiteral("next"));
    QCOMPARE(checker.running(), 1);

    // The stuck check ends at last: its findings are out of date, unsaid.
    checks.openAll();
    QTRY_COMPARE(checker.running(), 0);
    // Delivers any queued checked signal from the ended stuck check before the count is read.
    QCoreApplication::processEvents();
    QCOMPARE(spy.size(), 1);
}

void TestDayAheadCheck::checker_beyondMaxRunning_theLatestWaitsForAThread()
{
    GatedChecks checks;
    // One gated text per allowed thread, so every thread ends up blocked.
    for (int k = 0; k < DayAheadChecker::MaxRunning; ++k)
        checks.gated << QStringLiteral("stuck%1").arg(k);
    DayAheadChecker checker(checks.function());
    QSignalSpy spy(&checker, &DayAheadChecker::checked);
    for (int k = 0; k < DayAheadChecker::MaxRunning; ++k)
        checker.check(tableWith({{35, QStringLiteral("stuck%1").arg(k)}}), QString());
    QTRY_COMPARE(checks.waiting(), DayAheadChecker::MaxRunning);
    QCOMPARE(checker.running(), DayAheadChecker::MaxRunning);

    // Two more: no thread for them, and only the latest is kept.
    checker.check(tableWith({{35, "older"}}), QString());
    checker.check(tableWith({{35, "latest"}}), QString());
    QCoreApplication::processEvents();
    QCOMPARE(checker.running(), DayAheadChecker::MaxRunning);
    QCOMPARE(spy.size(), 0);

    // One stuck check ends: the latest runs and is the only one reported.
    {
        // gates is shared with the check threads, so it is read under the mutex; only the first
        // stuck check is released.
        const QMutexLocker lock(&checks.mutex);
        checks.gates.first()->release();
    }
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.size(), 1);
    // "older" was never run, and the released stuck check's findings are not reported.
    QCOMPARE(reportedTime(spy, 0), QStringLiteral("latest"));

    checks.openAll();
    QTRY_COMPARE(checker.running(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(spy.size(), 1);
}

// A QCoreApplication only: spy.wait, QTRY and processEvents run its event loop.
QTEST_GUILESS_MAIN(TestDayAheadCheck)
#include "tst_dayaheadcheck.moc"
