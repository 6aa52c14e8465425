// Every writer of the system on a disk that is full, on a real tmpfs that
// really fills (SMALL_FS), not on a mock: full before the write starts, and
// full while it writes (some of the new bytes fit, then the disk is full).
// Each must say so (a failure result, a message, a non-zero exit naming
// the file), leave every old file byte for byte as it was, and leave no
// temporary file behind.
#include "clock.h"
#include "fieldfile.h"
#include "filewriter.h"
#include "notice.h"
#include "schedulefiles.h"
#include "scheduletable.h"
#include "builtprogram.h"
#include "foldersnapshot.h"
#include "smallfilesystem.h"
#include "dutyengine.h"
#include "system.h"

#include "fakes.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <memory>

using namespace corvane;
using namespace corvane::testsupport;

namespace {

// Monday 14 December 2026: the window's table is weekday 2.
const QDateTime Monday8 = QDateTime(QDate(2026, 12, 14), QTime(8, 0, 0));

// What "full while it writes" leaves free: a few pages, far less than any
// of the writes below needs.
constexpr qint64 LeftWhileWriting = 16 * 1024;

enum class Writer {
    FieldFileSave,
    SaveFields,
    WindowSave,
    CtlImport,
    CtlCopyDay,
    CtlFieldfileWrite,
    CtlPassword,
    CtlAutostart,
};

// A long text: its field file is hundreds of kilobytes.
QString longText()
{
    return QString(30000, QChar(u'新'));
}

// One main window in `dir` with fakes around it.
struct Window
{
    explicit Window(const QString &dir)
    {
        QDir::setCurrent(dir);
        engine.start(QDir::currentPath());
        window = std::make_unique<corvane::system>(engine, fileDialog, confirmation, notice);
        window->show();
    }
    ~Window()
    {
        window.reset();
        QDir::setCurrent(QDir::tempPath());
    }
    VirtualClock clock{Monday8};
    FakePlayer player;
    FakeFileDialog fileDialog;
    FakeConfirmation confirmation;
    FakeNotice notice;
    DutyEngine engine{clock, player};
    std::unique_ptr<corvane::system> window;
};

} // namespace

class tst_FullDisk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void writer_diskFull_saysSoAndChangesNothing_data();
    void writer_diskFull_saysSoAndChangesNothing();
    void windowSave_diskFull_staysOpen_savesOnceThereIsRoom();
    void ctlOutput_toFullDisk_exitsOne_data();
    void ctlOutput_toFullDisk_exitsOne();
};

void tst_FullDisk::initTestCase()
{
    CORVANE_REQUIRE_SMALL_FS();
}

void tst_FullDisk::writer_diskFull_saysSoAndChangesNothing_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<qint64>("leaveFree");
    const struct
    {
        const char *name;
        Writer writer;
        bool partly; // big enough for a write that starts and then fails
    } writers[] = {
        {"FieldFile::save (path.dat)", Writer::FieldFileSave, true},
        {"ScheduleFiles::saveFields, 45 fields", Writer::SaveFields, true},
        {"window 存储时间表", Writer::WindowSave, true},
        {"corvanectl import", Writer::CtlImport, true},
        {"corvanectl copy-day", Writer::CtlCopyDay, true},
        {"corvanectl fieldfile write", Writer::CtlFieldfileWrite, true},
        // A file smaller than a page either fits whole on tmpfs or not at
        // all, so for these "full before" is the case there is.
        {"corvanectl password", Writer::CtlPassword, false},
        {"corvanectl autostart on", Writer::CtlAutostart, false},
    };
    for (const auto &w : writers) {
        QTest::addRow("%s, full before the write", w.name) << w.writer << qint64(0);
        if (w.partly)
            QTest::addRow("%s, full during the write", w.name) << w.writer << LeftWhileWriting;
    }
}

void tst_FullDisk::writer_diskFull_saysSoAndChangesNothing()
{
    QFETCH(Writer, writer);
    QFETCH(qint64, leaveFree);
    SmallFileSystem fs;
    const QString dir = fs.dir();
    const ScheduleFiles files(dir);
    QVERIFY(files.createSetupDir());
    QTemporaryDir elsewhere; // on the ordinary disk: input files

    // The old files every writer might replace.
    for (int day = 1; day <= 7; ++day) {
        for (int i = 0; i < ScheduleTable::FieldCount; ++i)
            QVERIFY(FieldFile::save(files.fieldPath(i, day), QStringLiteral("旧 %1 %2").arg(day).arg(i)));
    }
    QVERIFY(FieldFile::save(dir + QStringLiteral("/path.dat"), QStringLiteral("D:\\旧录音")));
    QVERIFY(FieldFile::save(files.passwordPath(), QStringLiteral("旧口令")));
    QVERIFY(QDir(dir).mkpath(QStringLiteral("config/autostart")));
    QVERIFY(writeFile(dir + QStringLiteral("/config/autostart/corvane.desktop"), "[Desktop Entry]\nName=old\n"));

    std::unique_ptr<Window> window;
    if (writer == Writer::WindowSave) {
        window = std::make_unique<Window>(dir);
        window->window->editTimesAction->trigger();
        for (int k : {0, 20, 44})
            window->window->scheduleFields[size_t(k)]->setText(
                QStringLiteral("06:%1:00").arg(k, 2, 10, QLatin1Char('0')));
    }
    QString tsv;
    for (int day = 1; day <= 7; ++day) {
        for (int i = 0; i < ScheduleTable::FieldCount; ++i)
            tsv += QStringLiteral("%1\t%2\t\t新 %1 %2\n").arg(day).arg(i);
    }
    const QString tsvPath = elsewhere.filePath(QStringLiteral("week.tsv"));
    QVERIFY(writeFile(tsvPath, tsv.toUtf8()));

    const QMap<QString, QByteArray> before = snapshotFolder(dir);
    QVERIFY(fs.fill(leaveFree));

    // What the writer reported: a failure result, a message or an exit code.
    bool failed = false;
    QString said;
    auto program = [&](const QStringList &args, const QByteArray &input = {},
                       const QProcessEnvironment &env = programEnvironment()) {
        const ProgramResult r = runBuiltProgram(QStringLiteral("corvanectl"), args, input, env);
        failed = r.exitCode == 1;
        said = r.err;
    };
    auto inProcess = [&](const WriteResult &result) {
        failed = !result.ok() && result.error() == ENOSPC && result.nothingChanged();
        said = result.message();
    };
    const QStringList dirArgs{QStringLiteral("--dir"), dir};
    switch (writer) {
    case Writer::FieldFileSave:
        inProcess(FieldFile::save(dir + QStringLiteral("/path.dat"), longText()));
        break;
    case Writer::SaveFields: {
        ScheduleTable table;
        for (int i = 0; i < ScheduleTable::FieldCount; ++i)
            table.setField(i, QStringLiteral("新 %1").arg(i));
        inProcess(files.saveFields(table, 0, ScheduleTable::TimeFieldCount - 1, 2));
        break;
    }
    case Writer::WindowSave:
        QTest::mouseClick(window->window->saveTimesButton, Qt::LeftButton);
        failed = window->notice.messages.size() == 1;
        said = window->notice.messages.join(u'|');
        QVERIFY2(said.contains(QStringLiteral("磁盘已满")), qPrintable(said));
        for (int k : {0, 20, 44}) {
            QCOMPARE(window->window->table().field(k), QStringLiteral("06:%1:00").arg(k, 2, 10, QLatin1Char('0')));
        }
        QCOMPARE(window->window->table().field(1), QStringLiteral("旧 2 1"));
        break;
    case Writer::CtlImport:
        program(dirArgs + QStringList{QStringLiteral("import"), tsvPath});
        break;
    case Writer::CtlCopyDay:
        program(dirArgs + QStringList{QStringLiteral("copy-day"), QStringLiteral("mon"), QStringLiteral("tue"),
                                      QStringLiteral("wed"), QStringLiteral("thu"), QStringLiteral("fri"),
                                      QStringLiteral("sat"), QStringLiteral("sun")});
        break;
    case Writer::CtlFieldfileWrite:
        program({QStringLiteral("fieldfile"), QStringLiteral("write"), dir + QStringLiteral("/path.dat"), longText()});
        break;
    case Writer::CtlPassword:
        program(dirArgs + QStringList{QStringLiteral("password"), QStringLiteral("--stdin")}, "新口令\n");
        break;
    case Writer::CtlAutostart: {
        QProcessEnvironment env = programEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir + QStringLiteral("/config"));
        program({QStringLiteral("autostart"), QStringLiteral("on")}, {}, env);
        break;
    }
    }
    fs.unfill();

    QVERIFY2(failed, qPrintable(said));
    QVERIFY2(said.contains(dir + u'/'), qPrintable(said)); // names the file
    QVERIFY2(said.contains(QStringLiteral("no space left on device")), qPrintable(said));
    if (writer >= Writer::CtlImport) {
        QVERIFY2(said.startsWith(QStringLiteral("corvanectl: ")), qPrintable(said));
        QVERIFY2(said.endsWith(QStringLiteral("; nothing was changed\n")), qPrintable(said));
    }
    const QMap<QString, QByteArray> after = snapshotFolder(dir);
    QCOMPARE(after.keys(), before.keys()); // no temporary file left, none gone
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key() + QStringLiteral(" changed")));
}

void tst_FullDisk::windowSave_diskFull_staysOpen_savesOnceThereIsRoom()
{
    SmallFileSystem fs;
    const ScheduleFiles files(fs.dir());
    QVERIFY(files.createSetupDir());
    QVERIFY(files.saveField(ScheduleTable(), 45, 2));
    const QMap<QString, QByteArray> before = snapshotFolder(fs.dir());
    Window w(fs.dir());
    w.window->editMusicAction->trigger();
    w.window->scheduleFields[47]->setText(QStringLiteral("D:\\音乐\\进行曲.mp3"));

    QVERIFY(fs.fill(LeftWhileWriting));
    QTest::mouseClick(w.window->saveMusicButton, Qt::LeftButton);
    QCOMPARE(w.notice.messages.size(), 1);
    QVERIFY2(w.notice.messages.constFirst().contains(QStringLiteral("腾出磁盘空间后，再按一次“存储音乐表”。")),
             qPrintable(w.notice.messages.constFirst()));
    QCOMPARE(snapshotFolder(fs.dir()), before);
    QVERIFY(w.window->saveMusicButton->isEnabled());
    QCOMPARE(w.window->outerHeightTwips(), 7545);

    // The operator makes room and presses the button again.
    fs.unfill();
    QTest::mouseClick(w.window->saveMusicButton, Qt::LeftButton);
    QCOMPARE(w.notice.messages.size(), 1);
    QVERIFY(!w.window->saveMusicButton->isEnabled());
    QCOMPARE(w.window->outerHeightTwips(), 4155);
    for (int i = 45; i <= 54; ++i)
        QVERIFY(QFileInfo::exists(files.fieldPath(i, 2)));
    QCOMPARE(FieldFile::load(files.fieldPath(47, 2)), std::optional<QString>(QStringLiteral("D:\\音乐\\进行曲.mp3")));
}

void tst_FullDisk::ctlOutput_toFullDisk_exitsOne_data()
{
    QTest::addColumn<qint64>("leaveFree");
    QTest::newRow("full before") << qint64(0);
    QTest::newRow("full during") << qint64(4096);
}

void tst_FullDisk::ctlOutput_toFullDisk_exitsOne()
{
    // corvanectl export > week.tsv: a cut-off export must not look whole.
    QFETCH(qint64, leaveFree);
    SmallFileSystem fs;
    QTemporaryDir data; // on the ordinary disk
    ScheduleTable table;
    for (int i = 0; i < ScheduleTable::FieldCount; ++i)
        table.setField(i, QStringLiteral("D:\\音乐\\第%1首进行曲.mp3").arg(i));
    const ScheduleFiles files(data.path());
    QVERIFY(files.createSetupDir());
    for (int day = 1; day <= 7; ++day)
        QVERIFY(files.saveFields(table, 0, ScheduleTable::FieldCount - 1, day));

    QVERIFY(fs.fill(leaveFree));
    QProcess p;
    p.setProcessEnvironment(programEnvironment());
    p.setStandardOutputFile(fs.dir() + QStringLiteral("/week.tsv"));
    p.start(builtProgram(QStringLiteral("corvanectl")), {QStringLiteral("--dir"), data.path(), QStringLiteral("export")});
    QVERIFY(p.waitForFinished(60000));
    fs.unfill();
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()),
             QStringLiteral("corvanectl: cannot write to standard output: no space left on device\n"));
}

QTEST_MAIN(tst_FullDisk)
#include "tst_fulldisk.moc"
