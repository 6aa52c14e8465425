// The take on disk: its name, the wave file it is while it grows, save and
// close, a full disk, and the recovery of takes a crash left behind. Real
// files; the full disk is a real small file system (SMALL_FS).
#include "filepermissions.h"
#include "smallfilesystem.h"
#include "takefile.h"
#include "takename.h"
#include "takerecovery.h"
#include "wavformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>
#include <unistd.h>

using namespace corvane;
using namespace corvane::testsupport;

namespace {

const QDateTime Started(QDate(2026, 12, 13), QTime(4, 12, 7));
constexpr qint64 Second = WavFormat::BytesPerSecond;

// What a reader finds in the file at `path` now.
std::optional<WavInfo> wavAt(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseWavHeader(f.read(WavFormat::HeaderSize), f.size());
}

// `bytes` of a ramp, so that the samples of a file can be told apart.
QByteArray samples(qint64 bytes, int seed = 0)
{
    QByteArray out(bytes, Qt::Uninitialized);
    for (qint64 i = 0; i < bytes; ++i)
        out[i] = char((i + seed) % 251);
    return out;
}

// Appends `bytes` in blocks of 20 ms, as the recorder does. Returns the
// first result that changed from working to failing (or back), else the
// last result.
TakeFile::AppendResult appendInBlocks(TakeFile &take, qint64 bytes)
{
    std::optional<TakeFile::AppendResult> change;
    TakeFile::AppendResult last;
    const qint64 block = Second / 50;
    for (qint64 done = 0; done < bytes; done += block) {
        last = take.append(samples(qMin(block, bytes - done), int(done)));
        if (last.changed && !change)
            change = last;
    }
    return change.value_or(last);
}

std::shared_ptr<TakeFile> createTake(const QString &target)
{
    DiskResult result;
    auto take = TakeFile::create(target, Started, &result);
    if (!take)
        qWarning("cannot create a take for %s: %s", qPrintable(target), qPrintable(result.text()));
    return take;
}

// Writes a file at `path` holding `text`, last modified `ageSeconds` ago
// (negative: ahead of now, as after a clock set back).
bool writeFileOfAge(const QString &path, const QByteArray &text, qint64 ageSeconds)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.flush())
        return false;
    return f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

constexpr qint64 Week = 7 * 24 * 3600;

QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestTakeFile : public QObject
{
    Q_OBJECT
private slots:
    void takeName_roundTrip_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("serial");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("programme file") << QStringLiteral("新闻联播1.wav") << 1
                                        << QStringLiteral(".新闻联播1.wav~20261213-041207.take.wav");
        QTest::newRow("second take of that second") << QStringLiteral("新闻联播1.wav") << 2
                                                    << QStringLiteral(".新闻联播1.wav~20261213-041207-2.take.wav");
        QTest::newRow("dots and a tilde in the name") << QStringLiteral("a~b.c.wav") << 1
                                                      << QStringLiteral(".a~b.c.wav~20261213-041207.take.wav");
    }
    void takeName_roundTrip()
    {
        QFETCH(QString, target);
        QFETCH(int, serial);
        QFETCH(QString, fileName);
        const TakeName name {target, Started, serial};
        QCOMPARE(name.fileName(), fileName);
        const auto parsed = TakeName::parse(fileName);
        QVERIFY(parsed);
        QCOMPARE(parsed->targetFileName, target);
        QCOMPARE(parsed->started, Started);
        QCOMPARE(parsed->serial, serial);
    }

    void takeName_otherNamesAreNotTakes_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("a wave file") << QStringLiteral("新闻联播1.wav");
        QTest::newRow("not hidden") << QStringLiteral("新闻联播1.wav~20261213-041207.take.wav");
        QTest::newRow("no time") << QStringLiteral(".新闻联播1.wav.take.wav");
        QTest::newRow("bad time") << QStringLiteral(".新闻联播1.wav~20261313-041207.take.wav");
        QTest::newRow("bad serial") << QStringLiteral(".新闻联播1.wav~20261213-041207-x.take.wav");
        QTest::newRow("serial 1 is never written") << QStringLiteral(".新闻联播1.wav~20261213-041207-1.take.wav");
        QTest::newRow("empty target") << QStringLiteral(".~20261213-041207.take.wav");
    }
    void takeName_otherNamesAreNotTakes()
    {
        QFETCH(QString, fileName);
        QVERIFY(!TakeName::parse(fileName));
    }

    void recoveredFileName_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("attempt");
        QTest::addColumn<QString>("name");
        QTest::newRow("programme file") << QStringLiteral("新闻联播1.wav") << 1
                                        << QStringLiteral("新闻联播1 (未完成 2026-12-13 0412).wav");
        QTest::newRow("taken: numbered") << QStringLiteral("新闻联播1.wav") << 2
                                         << QStringLiteral("新闻联播1 (未完成 2026-12-13 0412) (2).wav");
        QTest::newRow("upper-case ending") << QStringLiteral("军事报道7.WAV") << 1
                                           << QStringLiteral("军事报道7 (未完成 2026-12-13 0412).wav");
        QTest::newRow("no wave ending") << QStringLiteral("take") << 1
                                        << QStringLiteral("take (未完成 2026-12-13 0412).wav");
    }
    void recoveredFileName()
    {
        QFETCH(QString, target);
        QFETCH(int, attempt);
        QFETCH(QString, name);
        QCOMPARE(corvane::recoveredFileName(target, Started, attempt), name);
    }

    void create_hiddenWaveFileBesideTheTarget()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("新闻联播1.wav"));
        auto take = createTake(target);
        QVERIFY(take);
        QCOMPARE(take->path(), dir.filePath(QStringLiteral(".新闻联播1.wav~20261213-041207.take.wav")));
        const auto info = wavAt(take->path());
        QVERIFY(info);
        QCOMPARE(info->dataBytes, 0);
        // A second take for the same file and second gets a name of its own.
        auto second = createTake(target);
        QVERIFY(second);
        QCOMPARE(QFileInfo(second->path()).fileName(), QStringLiteral(".新闻联播1.wav~20261213-041207-2.take.wav"));
        QVERIFY(!QFileInfo::exists(target));
    }

    void create_isNeverSeenHalfMadeByARecoveryRunningAtTheSameTime()
    {
        // The recorder windows look for takes to recover when they open, on
        // the disk thread, while the operator may already have chosen a
        // programme: a take being created must never look like one a kill
        // left behind (empty, unlocked), or the recovery deletes it and the
        // recording goes into a file that is gone.
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("新闻联播1.wav"));
        std::atomic<bool> done = false;
        std::thread recovery([&] {
            while (!done)
                recoverTakes(dir.path());
        });
        int lost = 0;
        for (int i = 0; i < 3000; ++i) {
            DiskResult result;
            auto take = TakeFile::create(target, Started.addSecs(i), &result);
            if (!take || !QFileInfo::exists(take->path()))
                ++lost;
            if (take)
                take->close(); // nothing recorded: the take goes
        }
        done = true;
        recovery.join();
        QCOMPARE(lost, 0);
        QCOMPARE(filesIn(dir.path()), QStringList());
    }

    void create_refusesWhatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("target"); // "<dir>" is a temporary folder
        QTest::addColumn<int>("error");
        QTest::newRow("the root folder (an empty path field)") << "/新闻联播1.wav" << EPERM;
        QTest::newRow("a missing folder") << "<dir>/missing/新闻联播1.wav" << ENOENT;
        QTest::newRow("a file where the folder should be") << "<dir>/file/新闻联播1.wav" << ENOTDIR;
        QTest::newRow("no file name") << "" << EINVAL;
    }
    void create_refusesWhatCannotBeWritten()
    {
        QFETCH(QString, target);
        QFETCH(int, error);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        target.replace(QStringLiteral("<dir>"), dir.path());
        DiskResult result;
        QVERIFY(!TakeFile::create(target, Started, &result));
        QCOMPARE(result.error, error);
        QVERIFY(QDir(QStringLiteral("/")).entryList({QStringLiteral(".新闻联播1.wav*")}, QDir::Hidden | QDir::Files)
                    .isEmpty());
    }

    void append_keepsTheHeaderCurrentWhileItGrows()
    {
        QTemporaryDir dir;
        auto take = createTake(dir.filePath(QStringLiteral("x.wav")));
        QVERIFY(take);
        QVERIFY(appendInBlocks(*take, Second / 2).result.ok());
        // Under a second: the header may still say less than the file holds,
        // but the file is a wave file all the same.
        QVERIFY(wavAt(take->path()));
        QVERIFY(appendInBlocks(*take, 2 * Second).result.ok());
        const auto info = wavAt(take->path());
        QVERIFY(info);
        QVERIFY2(info->dataBytes >= take->dataBytes() - TakeFile::HeaderRefreshBytes,
                 qPrintable(QStringLiteral("header %1 of %2 bytes").arg(info->dataBytes).arg(take->dataBytes())));
        QCOMPARE(info->dataBytes % WavFormat::BytesPerFrame, 0);
        QCOMPARE(QFileInfo(take->path()).size(), WavFormat::HeaderSize + take->dataBytes());
    }

    void save_completesAndRenamesOverTheOldFile()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("新闻联播1.wav"));
        QVERIFY(writeFileOfAge(target, "last week", Week));
        auto take = createTake(target);
        QVERIFY(take);
        const QString hidden = take->path();
        appendInBlocks(*take, Second + 400);
        QVERIFY(take->save().ok());
        QCOMPARE(take->path(), QFileInfo(target).absoluteFilePath());
        QCOMPARE(filesIn(dir.path()), QStringList {QStringLiteral("新闻联播1.wav")});
        QVERIFY(!QFileInfo::exists(hidden));
        const auto info = wavAt(target);
        QVERIFY(info);
        QCOMPARE(info->dataBytes, Second + 400);
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        saved.seek(WavFormat::HeaderSize);
        QCOMPARE(saved.read(4000), samples(4000));
    }

    // A file of the target's name is replaced only when it is last week's;
    // a recording of the same day (another recorder's take of the same
    // programme, an earlier take) is kept and the take goes beside it.
    void save_besideARecordingOfTheSameDay_data()
    {
        QTest::addColumn<qint64>("ageSeconds");   // of the file already there
        QTest::addColumn<bool>("secondTaken");    // "新闻联播1(2).wav" is there too
        QTest::addColumn<QString>("savedAs");     // empty: replaced, at the target
        QTest::newRow("last week's recording is replaced") << Week << false << QString();
        QTest::newRow("a day and a minute old is replaced") << qint64(24 * 3600 + 60) << false << QString();
        QTest::newRow("an hour old is kept, the take goes to (2)") << qint64(3600) << false
                                                                  << QStringLiteral("新闻联播1(2).wav");
        QTest::newRow("saved a moment ago by another recorder is kept") << qint64(0) << false
                                                                        << QStringLiteral("新闻联播1(2).wav");
        QTest::newRow("(2) taken as well: (3)") << qint64(600) << true << QStringLiteral("新闻联播1(3).wav");
        QTest::newRow("ahead of the clock (set back meanwhile) is kept") << qint64(-3600) << false
                                                                         << QStringLiteral("新闻联播1(2).wav");
    }
    void save_besideARecordingOfTheSameDay()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(bool, secondTaken);
        QFETCH(QString, savedAs);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("新闻联播1.wav"));
        QVERIFY(writeFileOfAge(target, "the other recording", ageSeconds));
        const QString second = dir.filePath(QStringLiteral("新闻联播1(2).wav"));
        if (secondTaken)
            QVERIFY(writeFileOfAge(second, "the second recording", 60));
        auto take = createTake(target);
        QVERIFY(take);
        appendInBlocks(*take, Second);
        QVERIFY(take->save().ok());
        const QString expected = savedAs.isEmpty() ? target : dir.filePath(savedAs);
        QCOMPARE(take->path(), expected);
        QCOMPARE(take->keptBeside(), savedAs.isEmpty() ? QString() : target);
        const auto info = wavAt(expected);
        QVERIFY(info);
        QCOMPARE(info->dataBytes, Second);
        if (!savedAs.isEmpty())
            QCOMPARE(contentOf(target), QByteArray("the other recording"));
        if (secondTaken)
            QCOMPARE(contentOf(second), QByteArray("the second recording"));
        // A later save of the same take stays where the first one went.
        appendInBlocks(*take, Second);
        QVERIFY(take->save().ok());
        QCOMPARE(take->path(), expected);
        QCOMPARE(wavAt(expected)->dataBytes, 2 * Second);
        take->close();
        QCOMPARE(filesIn(dir.path()).size(), 1 + (savedAs.isEmpty() ? 0 : 1) + (secondTaken ? 1 : 0));
    }

    // A saved take goes on in its file; when something else takes its name
    // (another program's save renamed over it) or removes it, the take
    // would write on into a file that no longer exists. It goes on, whole,
    // in a file of its own instead.
    void savedFileReplacedOnDisk_recordingGoesOnInAFileOfItsOwn_data()
    {
        QTest::addColumn<bool>("removed"); // else replaced by another file
        QTest::addColumn<QString>("foundBy"); // "recording" (the next second of samples), "save", "close"
        QTest::newRow("replaced, found while recording") << false << "recording";
        QTest::newRow("removed, found while recording") << true << "recording";
        QTest::newRow("replaced, found by the next save") << false << "save";
        QTest::newRow("removed, found at close: what was saved is kept") << true << "close";
    }
    void savedFileReplacedOnDisk_recordingGoesOnInAFileOfItsOwn()
    {
        QFETCH(bool, removed);
        QFETCH(QString, foundBy);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("新闻联播1.wav"));
        auto take = createTake(target);
        QVERIFY(take);
        appendInBlocks(*take, 2 * Second);
        QVERIFY(take->save().ok());
        QCOMPARE(take->path(), target);
        if (removed) {
            QVERIFY(QFile::remove(target));
        } else {
            const QString other = dir.filePath(QStringLiteral("other.wav"));
            QVERIFY(writeFileOfAge(other, "another program's recording", 0));
            QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(target).constData()) == 0);
        }
        const QString own = dir.filePath(QStringLiteral("新闻联播1(2).wav"));
        qint64 bytes = -1;
        if (foundBy == QStringLiteral("close")) {
            take->append(samples(Second / 50, int(2 * Second)));
            take->close();
            QCOMPARE(take->takeReplaced(), target);
            bytes = 2 * Second; // cut back to what was saved
        } else if (foundBy == QStringLiteral("save")) {
            take->append(samples(Second / 50, int(2 * Second)));
            QVERIFY(take->save().ok());
            QCOMPARE(take->takeReplaced(), target);
            QCOMPARE(take->takeReplaced(), QString());
        } else {
            // Within a second of samples the check finds it.
            QString replaced;
            for (qint64 done = 0; done < Second + Second / 50; done += Second / 50) {
                const TakeFile::AppendResult r = take->append(samples(Second / 50, int(2 * Second + done)));
                QVERIFY(r.result.ok());
                if (!r.replaced.isEmpty())
                    replaced = r.replaced;
            }
            QCOMPARE(replaced, target);
            QVERIFY(take->save().ok());
        }
        QCOMPARE(take->path(), own);
        if (bytes < 0) {
            bytes = take->dataBytes();
            take->close();
        }
        // The whole recording, from its first sample, is in its own file.
        const auto info = wavAt(own);
        QVERIFY(info);
        QCOMPARE(info->dataBytes, bytes);
        QCOMPARE(contentOf(own).mid(WavFormat::HeaderSize, 4000), samples(4000));
        if (removed)
            QVERIFY(!QFileInfo::exists(target));
        else
            QCOMPARE(contentOf(target), QByteArray("another program's recording"));
    }

    void close_dropsWhatWasNotSaved_data()
    {
        QTest::addColumn<bool>("saveFirst");
        QTest::addColumn<bool>("moreAfterSave");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<qint64>("savedBytes");
        QTest::newRow("never saved: removed") << false << false << QStringList() << qint64(-1);
        QTest::newRow("saved: stays as saved") << true << false << QStringList {"t.wav"} << Second;
        QTest::newRow("recorded on after the save: cut back to it")
            << true << true << QStringList {"t.wav"} << Second;
    }
    void close_dropsWhatWasNotSaved()
    {
        QFETCH(bool, saveFirst);
        QFETCH(bool, moreAfterSave);
        QFETCH(QStringList, files);
        QFETCH(qint64, savedBytes);
        QTemporaryDir dir;
        auto take = createTake(dir.filePath(QStringLiteral("t.wav")));
        QVERIFY(take);
        appendInBlocks(*take, Second);
        if (saveFirst)
            QVERIFY(take->save().ok());
        if (moreAfterSave)
            appendInBlocks(*take, 3 * Second);
        take->close();
        QCOMPARE(filesIn(dir.path()), files);
        if (savedBytes >= 0) {
            const auto info = wavAt(dir.filePath(QStringLiteral("t.wav")));
            QVERIFY(info);
            QCOMPARE(info->dataBytes, savedBytes);
            QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("t.wav"))).size(), WavFormat::HeaderSize + savedBytes);
        }
    }

    void saveFails_theTakeIsKeptWhole()
    {
        QTemporaryDir dir;
        // A folder where the wave file should go: the rename cannot replace it.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("新闻联播1.wav")));
        auto take = createTake(dir.filePath(QStringLiteral("新闻联播1.wav")));
        QVERIFY(take);
        appendInBlocks(*take, Second);
        const DiskResult r = take->save();
        QVERIFY(!r.ok());
        QCOMPARE(r.error, EISDIR);
        QVERIFY(take->lastSaveFailed());
        const QString hidden = take->path();
        take->close();
        QVERIFY(QFileInfo::exists(hidden));
        const auto info = wavAt(hidden);
        QVERIFY(info);
        QCOMPARE(info->dataBytes, Second);
    }

    void diskFull_keepsWholeFramesAndTheFileValid()
    {
        CORVANE_REQUIRE_SMALL_FS();
        SmallFileSystem fs;
        const QString target = fs.dir() + QStringLiteral("/新闻联播1.wav");
        auto take = createTake(target);
        QVERIFY(take);
        QVERIFY(fs.fill(100 * 1024));
        const TakeFile::AppendResult full = appendInBlocks(*take, 2 * Second);
        QVERIFY(full.changed);
        QVERIFY(full.result.diskFull());
        const qint64 kept = take->dataBytes();
        QVERIFY2(kept > 50 * 1024 && kept < Second, qPrintable(QString::number(kept)));
        QCOMPARE(kept % WavFormat::BytesPerFrame, 0);
        QCOMPARE(QFileInfo(take->path()).size(), WavFormat::HeaderSize + kept);
        auto info = wavAt(take->path());
        QVERIFY(info);
        QCOMPARE(info->dataBytes, kept);
        // Blocks that come while the disk is full are dropped without a
        // new report; room again, and writing goes on.
        const TakeFile::AppendResult still = take->append(samples(Second / 50));
        QVERIFY(!still.changed);
        QVERIFY(still.result.diskFull());
        fs.unfill();
        const TakeFile::AppendResult again = take->append(samples(Second / 50));
        QVERIFY(again.changed);
        QVERIFY(again.result.ok());
        // Saving needs no room at all.
        QVERIFY(fs.fill(0));
        QVERIFY(take->save().ok());
        info = wavAt(target);
        QVERIFY(info);
        QCOMPARE(info->dataBytes, kept + Second / 50);
    }

    void recover_completesACrashedTake()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("新闻联播1.wav"));
        QString hidden;
        {
            auto take = createTake(target);
            QVERIFY(take);
            appendInBlocks(*take, Second + Second / 4);
            hidden = take->path();
            // Killed: no close; half a frame was on its way.
            QFile f(hidden);
            QVERIFY(f.open(QIODevice::Append));
            f.write("xy");
        }
        const QList<RecoveredTake> recovered = recoverTakes(dir.path());
        QCOMPARE(recovered.size(), 1);
        const QString visible = dir.filePath(QStringLiteral("新闻联播1 (未完成 2026-12-13 0412).wav"));
        QCOMPARE(recovered.first().take, hidden);
        QCOMPARE(recovered.first().file, visible);
        QCOMPARE(recovered.first().dataBytes, Second + Second / 4);
        QCOMPARE(filesIn(dir.path()), QStringList {QFileInfo(visible).fileName()});
        const auto info = wavAt(visible);
        QVERIFY(info);
        QCOMPARE(info->dataBytes, Second + Second / 4);
        QCOMPARE(QFileInfo(visible).size(), WavFormat::HeaderSize + info->dataBytes);
        // Nothing is left to do a second time.
        QVERIFY(recoverTakes(dir.path()).isEmpty());
    }

    // A folder that may not be written (for a recorder that is not root)
    // cannot take the recovered file: the take stays and the reason comes
    // back.
    void recover_inAFolderThatCannotBeWritten_saysWhy()
    {
        QTemporaryDir dir;
        {
            auto take = createTake(dir.filePath(QStringLiteral("新闻联播1.wav")));
            QVERIFY(take);
            appendInBlocks(*take, Second);
        }
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther
                                                     | QFile::ExeOther));
        QList<RecoveredTake> recovered;
        {
            const FilePermissionsOfNobody nobody;
            recovered = recoverTakes(dir.path());
        }
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(recovered.size(), 1);
        QCOMPARE(recovered.first().file, QString());
        QCOMPARE(recovered.first().error, EACCES);
        QCOMPARE(filesIn(dir.path()).size(), 1);
        QVERIFY(TakeName::parse(filesIn(dir.path()).first()));
    }

    void recover_neverOverwritesAFile()
    {
        QTemporaryDir dir;
        const QString taken = dir.filePath(QStringLiteral("新闻联播1 (未完成 2026-12-13 0412).wav"));
        QFile existing(taken);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("an earlier recovery");
        existing.close();
        {
            auto take = createTake(dir.filePath(QStringLiteral("新闻联播1.wav")));
            QVERIFY(take);
            appendInBlocks(*take, Second);
        }
        const QList<RecoveredTake> recovered = recoverTakes(dir.path());
        QCOMPARE(recovered.size(), 1);
        QCOMPARE(recovered.first().file, dir.filePath(QStringLiteral("新闻联播1 (未完成 2026-12-13 0412) (2).wav")));
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("an earlier recovery"));
    }

    void recover_leavesAloneWhatIsNotACrashedTake()
    {
        QTemporaryDir dir;
        // A take still being written (it holds its lock).
        auto live = createTake(dir.filePath(QStringLiteral("live.wav")));
        QVERIFY(live);
        appendInBlocks(*live, Second);
        // A take that never recorded anything: removed.
        QString emptyTake;
        {
            auto empty = createTake(dir.filePath(QStringLiteral("empty.wav")));
            QVERIFY(empty);
            emptyTake = empty->path();
        }
        // Files of other kinds, one with a take's name.
        const QString foreign = dir.filePath(QStringLiteral(".other.wav~20261213-041207.take.wav"));
        QFile f(foreign);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(200, 'z'));
        f.close();
        QFile notes(dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();

        recoverTakes(dir.path());
        QVERIFY(QFileInfo::exists(live->path()));
        QVERIFY(!QFileInfo::exists(emptyTake));
        QVERIFY(QFileInfo::exists(foreign));
        QVERIFY(QFileInfo::exists(notes.fileName()));
        QCOMPARE(filesIn(dir.path()).size(), 3);
        // Once its writer is done with it, a live take is recovered too.
        live.reset();
        const QList<RecoveredTake> recovered = recoverTakes(dir.path());
        QCOMPARE(recovered.size(), 2);
        QVERIFY(recovered.first().file.endsWith(QStringLiteral("live (未完成 2026-12-13 0412).wav"))
                || recovered.last().file.endsWith(QStringLiteral("live (未完成 2026-12-13 0412).wav")));
    }

    void recover_pastFourGiB_writesRf64()
    {
        QTemporaryDir dir; // a sparse file: the samples take no room
        QString hidden;
        {
            auto take = createTake(dir.filePath(QStringLiteral("long.wav")));
            QVERIFY(take);
            hidden = take->path();
        }
        const qint64 dataBytes = (WavFormat::MaxRiffDataBytes / WavFormat::BytesPerFrame + 1000) * WavFormat::BytesPerFrame;
        QVERIFY(::truncate(QFile::encodeName(hidden).constData(), WavFormat::HeaderSize + dataBytes) == 0);
        const QList<RecoveredTake> recovered = recoverTakes(dir.path());
        QCOMPARE(recovered.size(), 1);
        QFile f(recovered.first().file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray head = f.read(WavFormat::HeaderSize);
        QCOMPARE(head.left(4), QByteArray("RF64"));
        const auto info = parseWavHeader(head, f.size());
        QVERIFY(info);
        QVERIFY(info->rf64);
        QCOMPARE(info->dataBytes, dataBytes);
    }
};

QTEST_GUILESS_MAIN(TestTakeFile)
#include "tst_takefile.moc"
