// The recorder windows over the real recorder when the disk is the
// problem: a folder that cannot be written when a programme is chosen, a
// disk that fills during a take or is full at the save, and a save that
// fails. Each shows on the recorder bar, never in a message box, and no
// recorded second is lost. The full disk is a real small file system
// (SMALL_FS); the clock is virtual.
#include "audiorecorder.h"
#include "clock.h"
#include "clockticker.h"
#include "mmcontrolbar.h"
#include "record.h"
#include "recordertestutil.h"
#include "recorderwindows.h"
#include "smallfilesystem.h"
#include "soundserver.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace corvane;
using namespace corvane::testsupport;

namespace {

// The recorder window over the real recorder, in `startDir`, with the path
// field typed as `folder` (nothing typed when empty).
struct Window
{
    Window(const QString &startDir, const QString &folder)
    {
        recorder.setInputDevice(loopbackInput().id());
        window = std::make_unique<record>(recorder, clock, startDir);
        connectRecorder(recorder, *window);
        if (!folder.isEmpty()) {
            window->folderField->setFocus();
            QTest::keyClicks(window->folderField, folder);
        }
        window->show();
    }

    void tickAt(int second)
    {
        clock.setNow(QDateTime(clock.now().date(), QTime(8, 0, second)));
        window->clockTicker->tickNow();
    }

    // Chooses the first programme and types start 08:00:10, end 08:00:40.
    void arm()
    {
        const QListWidget *list = window->programmeList;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        window->startTimeField->selectAll();
        QTest::keyClicks(window->startTimeField, QStringLiteral("08:00:10"));
        window->endTimeField->selectAll();
        QTest::keyClicks(window->endTimeField, QStringLiteral("08:00:40"));
    }

    QString barText() const { return window->recorderBar->statusText(); }
    QString barDetail() const { return window->recorderBar->toolTip(); }

    VirtualClock clock {QDateTime(QDate(2026, 12, 14), QTime(8, 0))};
    AudioRecorder recorder;
    std::unique_ptr<record> window;
};

// No message box or other dialog is up.
bool noDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && qobject_cast<QDialog *>(w))
            return false;
    }
    return true;
}

// Remounts the small file system read-only while it lives.
class ReadOnly
{
public:
    ReadOnly()
        : m_root(qEnvironmentVariable("CORVANE_SMALL_FS"))
    {
        m_ok = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_root}) == 0;
    }
    ~ReadOnly()
    {
        QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,rw"), m_root});
    }
    bool ok() const { return m_ok; }

private:
    QString m_root;
    bool m_ok = false;
};

} // namespace

class TestRecorderDiskFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        CORVANE_REQUIRE_SOUND_SERVER();
        CORVANE_REQUIRE_SMALL_FS();
    }

    void folderProblem_atArming_showsOnTheBar_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("shown");
        QTest::newRow("missing folder") << "missing" << QStringLiteral("文件夹不存在");
        QTest::newRow("read-only folder") << "read-only" << QStringLiteral("文件夹不可写");
        QTest::newRow("empty path field") << "empty" << QStringLiteral("未设文件夹");
        QTest::newRow("full disk") << "full" << QStringLiteral("磁盘已满");
    }
    void folderProblem_atArming_showsOnTheBar()
    {
        QFETCH(QString, problem);
        QFETCH(QString, shown);
        SmallFileSystem fs;
        QTemporaryDir startDir;
        QString folder = fs.dir();
        if (problem == QLatin1String("missing"))
            folder += QStringLiteral("/missing");
        else if (problem == QLatin1String("empty"))
            folder.clear();
        std::unique_ptr<ReadOnly> readOnly;
        if (problem == QLatin1String("read-only")) {
            readOnly = std::make_unique<ReadOnly>();
            QVERIFY(readOnly->ok());
        }
        if (problem == QLatin1String("full"))
            QVERIFY(fs.fill(0));

        Window w(startDir.path(), folder);
        w.arm();
        QCOMPARE(w.barText(), shown);
        QCOMPARE(w.window->recorderBar->statusLevel(), MMControlBar::StatusLevel::Error);
        QVERIFY(!w.barDetail().isEmpty());
        QVERIFY(noDialog());
        // The clock still starts the recording; nothing is written anywhere.
        w.tickAt(10);
        QCOMPARE(w.recorder.state(), AudioRecorder::State::Recording);
        QVERIFY(waitForInputBlocks(w.recorder, 10));
        w.tickAt(40);
        settle();
        QCOMPARE(w.barText(), shown);
        QVERIFY(noDialog());
        readOnly.reset();
        fs.unfill();
        QVERIFY(filesIn(fs.dir()).isEmpty());
        if (problem == QLatin1String("empty")) {
            // The name begins with the separator: the root folder, untouched.
            QVERIFY(w.window->controller().recordFileName().startsWith(QDir::separator()));
            QVERIFY(!QFileInfo::exists(w.window->controller().recordFileName()));
            QVERIFY(QDir::root().entryList({QStringLiteral(".*.take.wav")}, QDir::Files | QDir::Hidden).isEmpty());
        }
    }

    void diskFills_duringTake_keepsWhatFitAndSavesIt()
    {
        SmallFileSystem fs;
        QTemporaryDir startDir;
        Window w(startDir.path(), fs.dir());
        QVERIFY(fs.fill(300 * 1024));
        w.arm();
        // Nothing wrong yet: the bar says what it waits for.
        QCOMPARE(w.barText(), QStringLiteral("等待 08:00:10 开始"));
        w.tickAt(10);
        // 300 KiB hold less than two seconds.
        QTRY_COMPARE_WITH_TIMEOUT(w.barText(), QStringLiteral("磁盘已满"), 10000);
        QCOMPARE(w.window->recorderBar->statusLevel(), MMControlBar::StatusLevel::Error);
        QVERIFY(noDialog());
        // Input goes on coming in after the disk filled, and it still records.
        QVERIFY(waitForInputBlocks(w.recorder, 10));
        QCOMPARE(w.recorder.state(), AudioRecorder::State::Recording);
        w.tickAt(40);
        settle();
        const QString target = w.window->controller().recordFileName();
        const auto wav = readWav(target);
        QVERIFY2(wav, "what was recorded before the disk filled was not saved");
        QVERIFY2(wav->info.dataBytes > 150 * 1024 && wav->info.dataBytes <= 300 * 1024,
                 qPrintable(QString::number(wav->info.dataBytes)));
        // The full disk stays on the bar; the save is in its tooltip.
        QCOMPARE(w.barText(), QStringLiteral("磁盘已满"));
        QVERIFY2(w.barDetail().contains(QStringLiteral("已存储")), qPrintable(w.barDetail()));
        w.window->close();
        settle();
        QCOMPARE(filesIn(fs.dir()), QStringList {QFileInfo(target).fileName()});
    }

    void diskFull_atSave_stillSavesEverything()
    {
        SmallFileSystem fs;
        QTemporaryDir startDir;
        Window w(startDir.path(), fs.dir());
        w.arm();
        w.tickAt(10);
        QTRY_VERIFY(w.recorder.framesRecorded() > 44100);
        w.recorder.command(QStringLiteral("stop"));
        settle();
        // Not a byte left: a save that copied would fail here.
        QVERIFY(fs.fill(0));
        w.tickAt(40);
        settle();
        const auto wav = readWav(w.window->controller().recordFileName());
        QVERIFY(wav);
        QCOMPARE(wav->frames(), w.recorder.framesRecorded());
        QCOMPARE(w.barText(), QStringLiteral("已存储"));
    }

    void saveFails_keepsTheTake_andTheNextOpeningRecoversIt()
    {
        QTemporaryDir startDir;
        QTemporaryDir folder;
        Window w(startDir.path(), folder.path());
        w.arm();
        const QString target = w.window->controller().recordFileName();
        // Something that is not a file stands where the wave file goes.
        QVERIFY(QDir().mkdir(target));
        w.tickAt(10);
        QTRY_VERIFY(w.recorder.framesRecorded() > 44100);
        QTest::mouseClick(w.window->saveButton, Qt::LeftButton); // 存储: save, close
        settle();
        QCOMPARE(w.barText(), QStringLiteral("存储失败"));
        QVERIFY(noDialog());
        w.window->close();
        settle();
        const QStringList left = QDir(folder.path()).entryList({QStringLiteral(".*.take.wav")},
                                                                QDir::Files | QDir::Hidden);
        QCOMPARE(left.size(), 1);

        // Once the way is clear, the recorder window recovers it on opening.
        QVERIFY(QDir().rmdir(target));
        {
            Window confirm(startDir.path(), folder.path());
            QTest::mouseClick(confirm.window->confirmFolderButton, Qt::LeftButton); // 确定 saves path.dat
        }
        Window third(startDir.path(), QString());
        settle();
        QCOMPARE(third.barText(), QStringLiteral("已恢复录音"));
        QVERIFY(third.barDetail().contains(QStringLiteral("未完成")));
        const QStringList files = filesIn(folder.path());
        QCOMPARE(files.size(), 1);
        QVERIFY(files.first().contains(QStringLiteral(" (未完成 ")));
        const auto wav = readWav(QDir(folder.path()).filePath(files.first()));
        QVERIFY(wav);
        QVERIFY(wav->seconds() >= 1.0);
    }
};

QTEST_MAIN(TestRecorderDiskFaults)
#include "tst_recorderdiskfaults.moc"
