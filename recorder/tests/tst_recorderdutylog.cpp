// What the recorder leaves in the duty log: arming, the start, a save with
// its file and length, 不存储, every failure with its reason, and takes
// recovered after a crash, each under its programme.
#include "clock.h"
#include "dutylog.h"
#include "dutylogformat.h"
#include "fakerecorder.h"
#include "recordercontroller.h"
#include "recorderdutylog.h"
#include "recordervariant.h"
#include "wavformat.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using namespace corvane;
using Kind = RecorderEvent::Kind;

namespace {

// Checks how recorder events become duty-log lines, each one tab-separated as time, "-", the role
// "录音 <programme>", the file, the outcome and a detail. The programme comes from the file name by
// programmeOfFile. recorderDutyEntry maps one RecorderEvent to an optional DutyEntry. The
// controller tests drive a RecorderController with a FakeRecorder and a VirtualClock;
// logRecorderEvents ties it to a MemoryDutyLog and stamps each line with the clock's current time.
// linesOf turns the log back into text for comparison. Tuesday is the fixed time that every line
// carries until a test moves the clock.
const QDateTime Tuesday = QDateTime(QDate(2026, 12, 15), QTime(18, 59, 58));
// Order matters: the controller tests show that arm(0) is 新闻联播, arm(1) is 军事报道 and arm(2) is
// 新闻三十分.
const QStringList Programmes = RecorderVariant::recordWindow().programmes;

// Formats each entry as the duty log would write it and drops the last character, so the expected
// strings end with the detail text.
QStringList linesOf(const MemoryDutyLog &log)
{
    QStringList out;
    for (const DutyEntry &entry : log.entries())
        out << QString::fromUtf8(dutylogformat::formatLine(entry)).chopped(1);
    return out;
}

} // namespace

class TestRecorderDutyLog : public QObject
{
    Q_OBJECT
private slots:
    // Only the file name counts: a programme name, then a weekday digit, optionally followed by
    // "(2)" or " (未完成 …)". A hidden take name is read after its leading dot and before ".wav~".
    void programmeOfFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("programme");
        QTest::newRow("a recording") << QStringLiteral("/srv/rec/新闻联播3.wav") << QStringLiteral("新闻联播");
        QTest::newRow("a recovered take")
            << QStringLiteral("/srv/rec/新闻三十分5 (未完成 2026-12-13 0412).wav") << QStringLiteral("新闻三十分");
        // The programme name and digit sit in the folder here, not in the file name, so there is
        // no match.
        QTest::newRow("a folder named like a programme does not count")
            << QStringLiteral("/srv/新闻联播3/x.wav") << QString();
        // A programme name with no digit after it gives no programme.
        QTest::newRow("no weekday digit after the name") << QStringLiteral("/srv/rec/新闻联播.wav") << QString();
        // With no folder the path starts at the separator, and the name is still found.
        QTest::newRow("empty folder: the root") << QStringLiteral("/晚间新闻1.wav") << QStringLiteral("晚间新闻");
        QTest::newRow("a second recording of the day") << QStringLiteral("/srv/rec/军事报道3(2).wav")
                                                       << QStringLiteral("军事报道");
        QTest::newRow("a take left behind")
            << QStringLiteral("/srv/rec/.晚间新闻3.wav~20261215-210000.take.wav") << QStringLiteral("晚间新闻");
        // An empty path gives an empty programme, not an error.
        QTest::newRow("no file") << QString() << QString();
    }
    void programmeOfFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, programme);
        // The namespace is spelled out because this slot has the same name and would hide the free
        // function.
        QCOMPARE(corvane::programmeOfFile(file, Programmes), programme);
    }

    // Every kind of event: its outcome and detail in the log, or no line.
    void recorderDutyEntry_eachEvent_data()
    {
        // Kind travels through the data table as an int and is cast back in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("line"); // empty: no line
        const QString file = QStringLiteral("/srv/rec/新闻联播3.wav");
        // One minute of frames. For example, 2 * minute appears as "02:00" and 90 * minute + 5 s
        // as "1:30:05", so hours show only from an hour up.
        const qint64 minute = 60 * WavFormat::SampleRate;
        // Timestamp from Tuesday with milliseconds, then "-", the role taken from the file name,
        // and the file.
        const QString head = QStringLiteral("18:59:58.000\t-\t录音 新闻联播\t/srv/rec/新闻联播3.wav\t");
        QTest::newRow("armed") << int(Kind::Armed) << qint64(0) << QString() << head + "armed\t";
        QTest::newRow("no folder") << int(Kind::NoFolder) << qint64(0) << QString()
                                   << head + "failed\tno recording folder is set: nothing is recorded";
        // Some kinds log nothing; here an empty expected line means recorderDutyEntry must return
        // no entry.
        QTest::newRow("take opened: no line") << int(Kind::TakeOpened) << qint64(0) << QString() << QString();
        QTest::newRow("folder missing") << int(Kind::FolderMissing) << qint64(0) << QStringLiteral("No such file or directory")
                                        << head + "failed\tthe recording folder does not exist: No such file or directory";
        QTest::newRow("folder not writable")
            << int(Kind::FolderNotWritable) << qint64(0) << QStringLiteral("Permission denied")
            << head + "failed\tthe recording folder cannot be written: Permission denied";
        QTest::newRow("started") << int(Kind::RecordingStarted) << qint64(0) << QString() << head + "started\t";
        QTest::newRow("stopped: no line") << int(Kind::RecordingStopped) << minute << QString() << QString();
        QTest::newRow("discarded") << int(Kind::Discarded) << qint64(0) << QString()
                                   << head + "discarded\t不存储 stopped the recording without saving it";
        QTest::newRow("input lost") << int(Kind::InputLost) << minute << QStringLiteral("无法连接声音服务器")
                                    << head + "failed\tno recording input, a gap from here: 无法连接声音服务器";
        // The frames give the gap length in the detail: minute becomes "01:00".
        QTest::newRow("input back") << int(Kind::InputBack) << minute << QString()
                                    << head + "started\tthe input is back after a gap of 01:00 filled with silence, "
                                               "recording goes on";
        QTest::newRow("disk full") << int(Kind::DiskFull) << 2 * minute << QString()
                                   << head + "failed\tdisk full, length 02:00 kept";
        QTest::newRow("write failed") << int(Kind::WriteFailed) << minute << QStringLiteral("Input/output error")
                                      << head + "failed\twriting the take failed, length 01:00 kept: Input/output error";
        QTest::newRow("writing again") << int(Kind::WriteResumed) << minute << QString()
                                       << head + "started\twriting works again, recording goes on";
        QTest::newRow("saved, with its length") << int(Kind::Saved) << 90 * minute + 5 * WavFormat::SampleRate
                                                << QString() << head + "saved\tlength 1:30:05, saved by quenlix";
        // A length is rounded to the nearest second, not cut: 6.00 s less
        // a few frames is six seconds.
        QTest::newRow("saved, 5.999 s is 00:06") << int(Kind::Saved) << qint64(6 * WavFormat::SampleRate - 40)
                                                 << QString() << head + "saved\tlength 00:06, saved by quenlix";
        // The detail field carries the file that already held a same-day recording, and it is
        // named in the line.
        QTest::newRow("saved beside a recording of the same day")
            << int(Kind::SavedBeside) << minute << QStringLiteral("/srv/rec/新闻联播3.wav")
            << head + "saved\tlength 01:00, saved by quenlix, under a second name: /srv/rec/新闻联播3.wav holds a "
                      "recording of the same day, which is kept";
        QTest::newRow("saved file replaced by another program")
            << int(Kind::FileReplaced) << minute << QStringLiteral("/srv/rec/新闻联播3.wav")
            << head + "failed\tthe saved file /srv/rec/新闻联播3.wav was replaced or removed by another program: the "
                      "whole recording, length 01:00, goes on in this file";
        // The detail text is placed verbatim inside the parentheses.
        QTest::newRow("start time jumped over") << int(Kind::StartSkipped) << qint64(0) << QStringLiteral("07:59:50 → 09:00:00")
                                                << head + "skipped\tthe clock jumped over the start time (07:59:50 → "
                                                          "09:00:00): not started late";
        QTest::newRow("recovery failed") << int(Kind::RecoveryFailed) << qint64(0) << QStringLiteral("Permission denied")
                                         << head + "failed\ta take left behind could not be recovered, it is tried "
                                                   "again when a recorder window opens: Permission denied";
        QTest::newRow("save failed") << int(Kind::SaveFailed) << minute << QStringLiteral("Is a directory")
                                     << head + "failed\tsaving failed, the take is kept: Is a directory";
        QTest::newRow("nothing to save") << int(Kind::NothingToSave) << qint64(0) << QString()
                                         << head + "failed\tnothing was recorded, the file was left as it was";
        QTest::newRow("recovered") << int(Kind::Recovered) << minute << QString()
                                   << head + "saved\trecovered after the recorder ended abnormally, length 01:00";
    }
    void recorderDutyEntry_eachEvent()
    {
        QFETCH(int, kind);
        QFETCH(qint64, frames);
        QFETCH(QString, detail);
        QFETCH(QString, line);
        // The file is always 新闻联播3.wav, so every line that is written has the role 录音 新闻联播.
        // "quenlix" is the saving program named in saved lines.
        const RecorderEvent event {Kind(kind), QStringLiteral("/srv/rec/新闻联播3.wav"), frames, detail};
        const std::optional<DutyEntry> entry = recorderDutyEntry(event, Tuesday, Programmes, QStringLiteral("quenlix"));
        // The entry must exist exactly when a line is expected.
        QCOMPARE(entry.has_value(), !line.isEmpty());
        if (entry)
            QCOMPARE(QString::fromUtf8(dutylogformat::formatLine(*entry)).chopped(1), line);
    }

    // A take in the main program's recorder window, as the operator runs it:
    // chosen, recorded from its start time, stopped with 不存储, chosen
    // again and saved at its end time. The component's reports come in as
    // the real recorder gives them.
    void controller_aTakeFromArmingToSave()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        VirtualClock clock(Tuesday);
        FakeRecorder recorder;
        MemoryDutyLog log;
        // The controller's settings file is path.dat inside the temporary folder.
        RecorderController controller(RecorderVariant::recordWindow(), recorder, clock,
                                      dir.filePath(QStringLiteral("path.dat")));
        // Connected before anything happens, so the first arming is logged.
        logRecorderEvents(controller, log, clock);
        controller.load();
        controller.pathTextEdited(dir.path());
        // Armed while the clock still reads 18:59:58, which is the time on the armed line.
        controller.arm(0);
        const QString file = controller.recordFileName();
        controller.startTimeEdited(QStringLiteral("19:00:00"));
        controller.endTimeEdited(QStringLiteral("19:30:00"));
        // The clock moves before clockChanged, so the started line carries 19:00:00; reaching the
        // start time makes the controller send Command=Record.
        clock.setNow(QDateTime(Tuesday.date(), QTime(19, 0, 0)));
        controller.clockChanged(QStringLiteral("19:00:00"));
        QCOMPARE(recorder.calls.constLast(), QStringLiteral("Command=Record"));
        // TakeOpened writes no line; it is fed here as the real recorder would send it.
        controller.componentEvent({Kind::TakeOpened, file, 0, QStringLiteral("/take")});
        controller.componentEvent({Kind::RecordingStarted, file, 0, {}});
        clock.setNow(QDateTime(Tuesday.date(), QTime(19, 0, 10)));
        // 不存储 at 19:00:10 writes the discarded line. The RecordingStopped that follows, with 10 s
        // of frames, writes nothing.
        controller.dontSave();
        controller.componentEvent({Kind::RecordingStopped, file, 10 * WavFormat::SampleRate, {}});

        // Armed at 19:00:10 for the second programme, so its armed line has that time.
        controller.arm(1);
        const QString second = controller.recordFileName();
        // Only the start time is edited here. The save at 19:30:00 comes from the end time typed
        // for the first take.
        controller.startTimeEdited(QStringLiteral("19:10:00"));
        clock.setNow(QDateTime(Tuesday.date(), QTime(19, 10, 0)));
        controller.clockChanged(QStringLiteral("19:10:00"));
        controller.componentEvent({Kind::RecordingStarted, second, 0, {}});
        clock.setNow(QDateTime(Tuesday.date(), QTime(19, 30, 0)));
        controller.clockChanged(QStringLiteral("19:30:00"));
        QCOMPARE(recorder.take().constLast(), QStringLiteral("Command=save"));
        // The stop itself adds no line. The saved line is stamped 19:30:01 because the clock moves
        // before Saved arrives. 20 * 60 s of frames becomes "20:00", and this variant signs it
        // "corvane".
        controller.componentEvent({Kind::RecordingStopped, second, 20 * 60 * WavFormat::SampleRate, {}});
        clock.setNow(QDateTime(Tuesday.date(), QTime(19, 30, 1)));
        controller.componentEvent({Kind::Saved, second, 20 * 60 * WavFormat::SampleRate, {}});

        QCOMPARE(linesOf(log),
                 (QStringList {
                     QStringLiteral("18:59:58.000\t-\t录音 新闻联播\t%1\tarmed\t").arg(file),
                     QStringLiteral("19:00:00.000\t-\t录音 新闻联播\t%1\tstarted\t").arg(file),
                     QStringLiteral("19:00:10.000\t-\t录音 新闻联播\t%1\tdiscarded\t不存储 stopped the recording "
                                    "without saving it").arg(file),
                     QStringLiteral("19:00:10.000\t-\t录音 军事报道\t%1\tarmed\t").arg(second),
                     QStringLiteral("19:10:00.000\t-\t录音 军事报道\t%1\tstarted\t").arg(second),
                     QStringLiteral("19:30:01.000\t-\t录音 军事报道\t%1\tsaved\tlength 20:00, saved by corvane").arg(second),
                 }));
    }

    // 不存储 while armed, before anything was recorded, discards nothing.
    void controller_dontSaveBeforeTheStart_logsNoDiscard()
    {
        QTemporaryDir dir;
        VirtualClock clock(Tuesday);
        FakeRecorder recorder;
        MemoryDutyLog log;
        RecorderController controller(RecorderVariant::recordWindow(), recorder, clock,
                                      dir.filePath(QStringLiteral("path.dat")));
        logRecorderEvents(controller, log, clock);
        controller.pathTextEdited(dir.path());
        // Index 2 is 新闻三十分, as the role in the single entry shows.
        controller.arm(2);
        controller.dontSave();
        // Only the armed line: nothing was recorded, so 不存储 logs no discard.
        QCOMPARE(log.entries().size(), 1);
        QCOMPARE(log.entries().constFirst().outcome, DutyOutcome::Armed);
        QCOMPARE(log.entries().constFirst().role, QStringLiteral("录音 新闻三十分"));
    }

    // Both programs log into the same file: each saved line says which
    // program saved it.
    void controllers_savedLineNamesTheProgram()
    {
        // Both controllers share one log and one path.dat, but their variants differ, so the
        // saving program named in each line differs.
        QTemporaryDir dir;
        VirtualClock clock(Tuesday);
        MemoryDutyLog log;
        FakeRecorder corvaneRecorder;
        FakeRecorder quenlixRecorder;
        RecorderController corvane(RecorderVariant::recordWindow(), corvaneRecorder, clock,
                                   dir.filePath(QStringLiteral("path.dat")));
        RecorderController quenlix(RecorderVariant::quenlix(dir.path()), quenlixRecorder, clock,
                                   dir.filePath(QStringLiteral("path.dat")));
        logRecorderEvents(corvane, log, clock);
        logRecorderEvents(quenlix, log, clock);
        const QString file = dir.filePath(QStringLiteral("新闻联播3.wav"));
        // Events are fed without arming; the line still appears, with its programme taken from the
        // file name.
        corvane.componentEvent({Kind::Saved, file, 30 * WavFormat::SampleRate, {}});
        // For SavedBeside the detail is the file that was kept, and the saved file carries the
        // "(2)" name.
        quenlix.componentEvent({Kind::SavedBeside, dir.filePath(QStringLiteral("新闻联播3(2).wav")),
                                30 * WavFormat::SampleRate, file});
        const QStringList lines = linesOf(log);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(0).endsWith(QStringLiteral("saved\tlength 00:30, saved by corvane")), qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).contains(QStringLiteral("saved\tlength 00:30, saved by quenlix, under a second name")),
                 qPrintable(lines.at(1)));
    }

    // Each RecoveredTake is listed as the take file, the name it was recovered to, its data bytes
    // and an errno. Length is bytes over BytesPerSecond: 75 s gives "01:15" and 3 s gives "00:03".
    void recoveredTakes_oneSavedLineEach()
    {
        VirtualClock clock(Tuesday);
        MemoryDutyLog log;
        const QList<RecoveredTake> takes {
            {QStringLiteral("/r/.新闻联播3.wav~x.take.wav"), QStringLiteral("/r/新闻联播3 (未完成 2026-12-15 1900).wav"),
             qint64(WavFormat::BytesPerSecond) * 75, 0},
            {QStringLiteral("/r/.其它新闻3.wav~y.take.wav"), QStringLiteral("/r/其它新闻3 (未完成 2026-12-15 2000).wav"),
             qint64(WavFormat::BytesPerSecond) * 3, 0},
            {QStringLiteral("/r/.晚间新闻3.wav~20261215-210000.take.wav"), QString(), 0, EROFS},
        };
        // All three lines carry the clock's time of 18:59:58, in the order of the list.
        logRecoveredTakes(takes, log, clock, Programmes);
        QCOMPARE(linesOf(log),
                 (QStringList {
                     QStringLiteral("18:59:58.000\t-\t录音 新闻联播\t/r/新闻联播3 (未完成 2026-12-15 1900).wav\tsaved\t"
                                    "recovered after the recorder ended abnormally, length 01:15"),
                     QStringLiteral("18:59:58.000\t-\t录音 其它新闻\t/r/其它新闻3 (未完成 2026-12-15 2000).wav\tsaved\t"
                                    "recovered after the recorder ended abnormally, length 00:03"),
                     QStringLiteral("18:59:58.000\t-\t录音 晚间新闻\t/r/.晚间新闻3.wav~20261215-210000.take.wav\tfailed\t"
                                    "a take left behind could not be recovered, it is tried again when a recorder "
                                    "window opens: Read-only file system"),
                 }));
    }
};

// These tests need no widgets, so no GUI application is created.
QTEST_GUILESS_MAIN(TestRecorderDutyLog)
#include "tst_recorderdutylog.moc"
