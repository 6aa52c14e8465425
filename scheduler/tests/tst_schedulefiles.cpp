#include "fieldfile.h"
#include "schedulefiles.h"
#include "scheduletable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;

namespace {

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList setupEntries(const ScheduleFiles &files)
{
    return QDir(files.setupDir()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                            QDir::Name);
}

// A table whose every field names its weekday and index, so a mix of two
// weekdays shows which field came from where.
ScheduleTable markedTable(int weekday)
{
    ScheduleTable table;
    for (int i = 0; i < ScheduleTable::FieldCount; ++i)
        table.setField(i, QStringLiteral("星期%1-字段%2").arg(weekday).arg(i));
    return table;
}

} // namespace

class TestScheduleFiles : public QObject
{
    Q_OBJECT
private slots:
    void fieldPath_namesFieldAndWeekday_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("weekday");
        QTest::addColumn<QString>("name");
        QTest::newRow("first reveille time of monday") << 0 << 2 << "timer0_2.time";
        QTest::newRow("news 5 path of sunday") << 54 << 1 << "timer54_1.time";
        QTest::newRow("music 1 time of saturday") << 35 << 7 << "timer35_7.time";
        QTest::newRow("no leading zero") << 5 << 3 << "timer5_3.time";
    }
    void fieldPath_namesFieldAndWeekday()
    {
        QFETCH(int, index);
        QFETCH(int, weekday);
        QFETCH(QString, name);
        const ScheduleFiles files(QStringLiteral("/srv/号"));
        QCOMPARE(files.setupDir(), QStringLiteral("/srv/号/setup"));
        QCOMPARE(files.fieldPath(index, weekday), QStringLiteral("/srv/号/setup/") + name);
    }

    void passwordPath_isInSetupFolder()
    {
        const ScheduleFiles files(QStringLiteral("/srv/corvane"));
        QCOMPARE(files.passwordPath(), QStringLiteral("/srv/corvane/setup/passwordfile.dat"));
    }

    void firstStart_inEmptyFolder_leavesPlaceholders()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const ScheduleFiles files(dir.path());
        QVERIFY(files.createSetupDir());
        QVERIFY(QFileInfo(files.setupDir()).isDir());
        // A second start finds the folder there; nothing changes.
        files.createSetupDir();
        QVERIFY(QFileInfo(files.setupDir()).isDir());

        ScheduleTable table;
        QCOMPARE(files.loadDay(table, 2), 0);
        QCOMPARE(table, ScheduleTable());
        for (int i = 0; i < ScheduleTable::FieldCount; ++i)
            QCOMPARE(table.field(i), ScheduleTable::placeholder());
        QCOMPARE(files.readPassword(), QString());
        QVERIFY(setupEntries(files).isEmpty());
    }

    void loadDay_afterAnotherWeekday_mixesValues()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const ScheduleFiles files(dir.path());
        QVERIFY(files.createSetupDir());
        QCOMPARE(files.saveFields(markedTable(2), 0, ScheduleTable::FieldCount - 1, 2),
                 ScheduleTable::FieldCount);
        const QList<int> presentOnTuesday = {0, 7, 34, 35, 44, 45, 54};
        const ScheduleTable tuesday = markedTable(3);
        for (int i : presentOnTuesday)
            QVERIFY(files.saveField(tuesday, i, 3));

        ScheduleTable table;
        QCOMPARE(files.loadDay(table, 2), ScheduleTable::FieldCount);
        QCOMPARE(table, markedTable(2));
        QCOMPARE(files.loadDay(table, 3), presentOnTuesday.size());
        for (int i = 0; i < ScheduleTable::FieldCount; ++i) {
            const int from = presentOnTuesday.contains(i) ? 3 : 2;
            QCOMPARE(table.field(i), markedTable(from).field(i));
        }
    }

    void loadField_failure_leavesField_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<bool>("directory");
        QTest::newRow("missing file") << QByteArray() << false;
        QTest::newRow("cut-short document")
            << FieldFile::toRtf(QStringLiteral("07:00:00")).left(200) << false;
        QTest::newRow("bad escape") << QByteArray("{\\rtf1 07:\\'zz00:00}") << false;
        QTest::newRow("too large") << QByteArray(FieldFile::MaxSize + 1, '7') << false;
        QTest::newRow("folder in its place") << QByteArray() << true;
    }
    void loadField_failure_leavesField()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, directory);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const ScheduleFiles files(dir.path());
        QVERIFY(files.createSetupDir());
        const QString path = files.fieldPath(12, 5);
        if (directory)
            QVERIFY(QDir().mkdir(path));
        else if (!content.isEmpty())
            QVERIFY(writeBytes(path, content));

        ScheduleTable table;
        table.setField(12, QStringLiteral("06:30:00"));
        QVERIFY(!files.loadField(table, 12, 5));
        QCOMPARE(table.field(12), QStringLiteral("06:30:00"));
    }

    void loadField_withoutSetupFolder_fails()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const ScheduleFiles files(dir.filePath(QStringLiteral("不存在")));
        ScheduleTable table;
        QCOMPARE(files.loadDay(table, 1), 0);
        QCOMPARE(table, ScheduleTable());
    }

    void saveAndLoad_keepsChinesePath_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("chinese path with backslashes")
            << QStringLiteral("D:\\广播\\新闻联播\\{晚间}\\1.mp3");
        QTest::newRow("path with a hangul name") << QStringLiteral("E:\\음악\\행진곡.mp3");
        QTest::newRow("placeholder") << ScheduleTable::placeholder();
        QTest::newRow("single blank") << " ";
    }
    void saveAndLoad_keepsChinesePath()
    {
        QFETCH(QString, text);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const ScheduleFiles files(dir.path());
        QVERIFY(files.createSetupDir());
        ScheduleTable table;
        table.setField(47, text);
        QVERIFY(files.saveField(table, 47, 6));
        ScheduleTable loaded;
        QVERIFY(files.loadField(loaded, 47, 6));
        QCOMPARE(loaded.field(47), text);
        QCOMPARE(loaded, table);
    }

    void readPassword_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("password");
        QTest::newRow("missing file") << QByteArray() << false << QString();
        QTest::newRow("empty file") << QByteArray() << true << QString();
        QTest::newRow("document with empty body") << FieldFile::toRtf(QString()) << true << QString();
        QTest::newRow("document") << FieldFile::toRtf(QStringLiteral("口令1")) << true
                                  << QStringLiteral("口令1");
        QTest::newRow("typed in an editor") << QByteArray("secret\r\n") << true << "secret";
        QTest::newRow("damaged document")
            << QByteArray("{\\rtf1\\ansi secret") << true << QString();
    }
    void readPassword()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QFETCH(QString, password);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const ScheduleFiles files(dir.path());
        QVERIFY(files.createSetupDir());
        if (exists)
            QVERIFY(writeBytes(files.passwordPath(), content));
        QCOMPARE(files.readPassword(), password);
        // Reading never writes the file.
        QCOMPARE(QFileInfo::exists(files.passwordPath()), exists);
    }

    void saveFields_writesExactlyTheRange_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("time table") << 0 << 44;
        QTest::newRow("music table") << 45 << 54;
        QTest::newRow("one field") << 20 << 20;
    }
    void saveFields_writesExactlyTheRange()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const ScheduleFiles files(dir.path());
        QVERIFY(files.createSetupDir());

        // Old files of the same weekday outside the range and of another
        // weekday inside it must stay as they are.
        const QByteArray old = FieldFile::toRtf(QStringLiteral("旧"));
        QStringList untouched;
        for (int i : {first - 1, last + 1}) {
            if (ScheduleTable::isValidIndex(i)) {
                QVERIFY(writeBytes(files.fieldPath(i, 4), old));
                untouched << files.fieldPath(i, 4);
            }
        }
        QVERIFY(writeBytes(files.fieldPath(first, 5), old));
        untouched << files.fieldPath(first, 5);

        const ScheduleTable table = markedTable(4);
        QCOMPARE(files.saveFields(table, first, last, 4), last - first + 1);

        QSet<QString> expected;
        for (const QString &path : untouched)
            expected.insert(QFileInfo(path).fileName());
        for (int i = first; i <= last; ++i) {
            expected.insert(QFileInfo(files.fieldPath(i, 4)).fileName());
            QCOMPARE(readBytes(files.fieldPath(i, 4)), FieldFile::toRtf(table.field(i)));
        }
        const QStringList present = setupEntries(files);
        QCOMPARE(QSet<QString>(present.begin(), present.end()), expected);
        for (const QString &path : untouched)
            QCOMPARE(readBytes(path), old);
    }

    void saveFields_withoutSetupFolder_writesNothing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const ScheduleFiles files(dir.path());
        const ScheduleTable table = markedTable(1);
        QCOMPARE(files.saveFields(table, 45, 54, 1), 0);
        QVERIFY(!files.saveField(table, 0, 1));
        QVERIFY(!QFileInfo::exists(files.setupDir()));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestScheduleFiles)
#include "tst_schedulefiles.moc"
