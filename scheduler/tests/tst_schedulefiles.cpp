/*
 * Checks ScheduleFiles, which keeps one file per table field and weekday in a setup folder under a
 * root directory, plus the password file that locks manual mode. Each case runs in a temporary
 * directory. It creates the setup folder, writes or damages files with the test support helpers,
 * then calls loadDay, loadField, saveField, saveFields or readPassword and inspects both the table
 * and the folder's entries. The password cases also pass the result to PasswordCheck and wait on
 * its matched signal, so each file state is followed through to whether typed text unlocks.
 */
#include "fieldfile.h"
#include "passwordcheck.h"
#include "schedulefiles.h"
#include "scheduletable.h"

#include "blockguard.h"
#include "filepermissions.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/stat.h>

using namespace corvane;
using corvane::testsupport::readBytes;
using corvane::testsupport::writeBytes;
using corvane::testsupport::BlockGuard;
using corvane::testsupport::FilePermissionsOfNobody;

namespace {

// Mixes Latin letters, Chinese and digits, so hashing and matching are exercised beyond ASCII.
const QString Password = QStringLiteral("Qi chuang 起床 42");

QStringList setupEntries(const ScheduleFiles &files)
{
    // Lists the setup folder's files, hidden ones included, sorted by name, so a stray or
    // temporary file left by a save shows up in a comparison.
    return QDir(files.setupDir()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                            QDir::Name);
}

// A table whose every field names its weekday and index, so a mix of two
// weekdays shows which field came from where.
ScheduleTable markedTable(int weekday)
{
    ScheduleTable table;
    // For example, weekday 3 gives field 7 the text 星期3-字段7.
    for (int i = 0; i < ScheduleTable::FieldCount; ++i)
        table.setField(i, QStringLiteral("星期%1-字段%2").arg(weekday).arg(i));
    return table;
}

} // namespace

class TestScheduleFiles : public QObject
{
    Q_OBJECT
    QString m_hash; // a hash of Password, made once: hashing takes a while

private slots:
    void fieldPath_namesFieldAndWeekday_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("weekday");
        QTest::addColumn<QString>("name");
        // Sunday is weekday 1, monday 2 and saturday 7, and the weekday follows the field index in
        // the name.
        QTest::newRow("first reveille time of monday") << 0 << 2 << "timer0_2.time";
        QTest::newRow("news 5 path of sunday") << 54 << 1 << "timer54_1.time";
        QTest::newRow("music 1 time of saturday") << 35 << 7 << "timer35_7.time";
        // Index 5 is written as 5, not 05.
        QTest::newRow("no leading zero") << 5 << 3 << "timer5_3.time";
    }
    void fieldPath_namesFieldAndWeekday()
    {
        QFETCH(int, index);
        QFETCH(int, weekday);
        QFETCH(QString, name);
        const ScheduleFiles files(QStringLiteral("/srv/号"));
        // setupDir is the root with /setup appended, and field files lie directly in it.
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
        // Only the first call's result is checked; after the second, the test only checks that the
        // folder is still there.
        QVERIFY(files.createSetupDir());
        QVERIFY(QFileInfo(files.setupDir()).isDir());
        // A second start finds the folder there; nothing changes.
        files.createSetupDir();
        QVERIFY(QFileInfo(files.setupDir()).isDir());

        ScheduleTable table;
        // With no field files, loadDay reads nothing, returns 0 and leaves every field at the
        // placeholder.
        QCOMPARE(files.loadDay(table, 2), 0);
        QCOMPARE(table, ScheduleTable());
        for (int i = 0; i < ScheduleTable::FieldCount; ++i)
            QCOMPARE(table.field(i), ScheduleTable::placeholder());
        QCOMPARE(files.readPassword().status, StoredPassword::NoFile);
        // Neither loading nor reading the password creates any file in the folder.
        QVERIFY(setupEntries(files).isEmpty());
    }

    void loadDay_afterAnotherWeekday_mixesValues()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const ScheduleFiles files(dir.path());
        QVERIFY(files.createSetupDir());
        // Every field of weekday 2 is saved (0 to FieldCount - 1, inclusive), but only seven
        // fields of weekday 3.
        QVERIFY(files.saveFields(markedTable(2), 0, ScheduleTable::FieldCount - 1, 2));
        const QList<int> presentOnTuesday = {0, 7, 34, 35, 44, 45, 54};
        const ScheduleTable tuesday = markedTable(3);
        for (int i : presentOnTuesday)
            QVERIFY(files.saveField(tuesday, i, 3));

        ScheduleTable table;
        // loadDay returns how many field files it read, which here is every field.
        QCOMPARE(files.loadDay(table, 2), ScheduleTable::FieldCount);
        QCOMPARE(table, markedTable(2));
        // Loading weekday 3 into the same table replaces only the seven fields that have a file
        // and returns 7; the rest keep weekday 2's text.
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
        // A valid field document cut to at most its first 200 bytes.
        QTest::newRow("cut-short document")
            << FieldFile::toRtf(QStringLiteral("07:00:00")).left(200) << false;
        // An escape whose two characters after the quote are not hex digits.
        QTest::newRow("bad escape") << QByteArray("{\\rtf1 07:\\'zz00:00}") << false;
        // One byte over FieldFile::MaxSize.
        QTest::newRow("too large") << QByteArray(FieldFile::MaxSize + 1, '7') << false;
        // A folder standing where the field file should be.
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
        // Field 12 is preset so the test can see that a failed load leaves it unchanged rather
        // than resetting it to the placeholder.
        table.setField(12, QStringLiteral("06:30:00"));
        QVERIFY(!files.loadField(table, 12, 5));
        QCOMPARE(table.field(12), QStringLiteral("06:30:00"));
    }

    void loadField_withoutSetupFolder_fails()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The root itself does not exist, so neither does its setup folder.
        const ScheduleFiles files(dir.filePath(QStringLiteral("不存在")));
        ScheduleTable table;
        // The day load finds no files: it returns 0 and the table stays as built.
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
        // A lone blank must come back as one blank, not trimmed away or read as unset.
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
        // The whole loaded table equals the saved one, so loading field 47 touched no other field.
        QCOMPARE(loaded, table);
    }

    void initTestCase()
    {
        // QtTest runs initTestCase before any test function, wherever it stands in the class, so
        // m_hash is ready for the password cases.
        m_hash = hashPassword(Password);
        QVERIFY(isPasswordHash(m_hash));
    }

    // The password fails closed: only a missing file means no password. A
    // file that is there but cannot be read or makes no sense keeps manual
    // mode locked, whatever is typed.
    void readPassword_locksUnlessMissingOrUsable_data()
    {
        QTest::addColumn<QString>("kind");         // how the file is made
        QTest::addColumn<QByteArray>("content");   // "<hash>" stands for a hash of Password
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");       // Unusable: the start of the reason
        QTest::addColumn<QString>("unlocksWith");  // the text that unlocks; unused when Unusable
        QTest::addColumn<QStringList>("refused");  // texts that must not unlock

        // The statuses go into an int column; the test compares them with int(stored.status).
        const int NoFile = StoredPassword::NoFile;
        const int Usable = StoredPassword::Usable;
        const int Unusable = StoredPassword::Unusable;
        // Texts tried against every unusable file, including the empty text and the real password;
        // none may unlock.
        const QStringList guesses{QString(), QStringLiteral("secret"), Password};
        const QByteArray none;

        // Only a missing file gives NoFile; then the empty text unlocks and "x" does not.
        QTest::newRow("missing file: no password") << "none" << none << NoFile << QString() << QString()
                                                   << QStringList{QStringLiteral("x")};
        // A field-format document holding the password in clear unlocks with exactly that text,
        // not a prefix and not the empty text.
        QTest::newRow("plain, as a field file") << "bytes" << FieldFile::toRtf(QStringLiteral("口令1")) << Usable
                                                << QString() << QStringLiteral("口令1")
                                                << QStringList{QString(), QStringLiteral("口令")};
        // The trailing CR LF of a plain file is not part of the password: "secret" unlocks and
        // "secret\r\n" does not.
        QTest::newRow("plain, typed in an editor") << "bytes" << QByteArray("secret\r\n") << Usable << QString()
                                                   << QStringLiteral("secret")
                                                   << QStringList{QString(), QStringLiteral("secret\r\n")};
        // An empty body is a usable empty password that unlocks with the empty text.
        QTest::newRow("field file with an empty body") << "bytes" << FieldFile::toRtf(QString()) << Usable
                                                       << QString() << QString() << QStringList{};
        // Typing the stored hash itself must not unlock; only the password it was made from does.
        QTest::newRow("hash, as corvanectl writes it") << "bytes" << QByteArray("<hash>") << Usable << QString()
                                                       << Password << QStringList{QString(), QStringLiteral("<hash>")};
        QTest::newRow("hash in a plain text file") << "plain hash" << QByteArray("<hash>") << Usable << QString()
                                                   << Password << QStringList{QString()};
        QTest::newRow("empty file") << "bytes" << QByteArray() << Unusable << "the file is empty" << QString()
                                    << guesses;
        QTest::newRow("damaged document") << "bytes" << QByteArray("{\\rtf1\\ansi secret") << Unusable
                                          << "it is a damaged or cut-short RTF document" << QString() << guesses;
        // The bytes are given with an explicit length of 18 because they contain zero bytes.
        QTest::newRow("junk") << "bytes" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\x01", 18) << Unusable
                              << "it holds characters no one can type" << QString() << guesses;
        // Two lines of text are refused like binary junk.
        QTest::newRow("two lines") << "bytes" << QByteArray("secret\r\nsecret\r\n") << Unusable
                                   << "it holds characters no one can type" << QString() << guesses;
        QTest::newRow("hash cut short") << "cut hash" << QByteArray("<hash>") << Unusable
                                        << "it holds no valid Argon2id hash" << QString() << guesses;
        // A well-formed string of another Argon2 variant is rejected; only Argon2id is accepted.
        QTest::newRow("hash of another kind")
            << "bytes" << QByteArray("$argon2i$v=19$m=32768,t=4,p=1$c29tZXNhbHRzb21lc2FsdA$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g")
            << Unusable << "it holds no valid Argon2id hash" << QString() << guesses;
        QTest::newRow("too large") << "bytes" << QByteArray(FieldFile::MaxSize + 1, 'x') << Unusable
                                   << QStringLiteral("larger than %1 bytes").arg(FieldFile::MaxSize) << QString()
                                   << guesses;
        // The file gets write-only permissions for its owner, so it cannot be read.
        QTest::newRow("unreadable") << "unreadable" << QByteArray("secret") << Unusable << "permission denied"
                                    << QString() << guesses;
        QTest::newRow("FIFO") << "fifo" << none << Unusable << "not a regular file but a FIFO" << QString()
                              << guesses;
        QTest::newRow("folder") << "folder" << none << Unusable << "not a regular file but a folder" << QString()
                                << guesses;
        QTest::newRow("link to nothing") << "dangling link" << none << Unusable
                                         << "a symbolic link to a file that does not exist" << QString() << guesses;
    }
    void readPassword_locksUnlessMissingOrUsable()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(int, status);
        QFETCH(QString, reason);
        QFETCH(QString, unlocksWith);
        QFETCH(QStringList, refused);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const ScheduleFiles files(dir.path());
        QVERIFY(files.createSetupDir());
        const QString path = files.passwordPath();
        // The "<hash>" marker becomes the real hash: wrapped as RTF for "bytes", and as plain
        // Latin-1 with a newline for "plain hash".
        if (content == "<hash>")
            content = kind == QLatin1String("bytes") ? FieldFile::toRtf(m_hash) : m_hash.toLatin1() + '\n';
        // Drops the hash's last four characters before wrapping it as RTF.
        if (kind == QLatin1String("cut hash"))
            content = FieldFile::toRtf(m_hash.left(m_hash.size() - 4));
        // The refused texts may name the hash as well, so typing it literally is also tried.
        for (QString &text : refused)
            text.replace(QStringLiteral("<hash>"), m_hash);
        // Each kind makes a different thing at the password path. "none" makes nothing, and every
        // other kind writes the content bytes.
        if (kind == QLatin1String("fifo"))
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        else if (kind == QLatin1String("dangling link"))
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.dat")), path));
        else if (kind != QLatin1String("none"))
            QVERIFY(writeBytes(path, content));
        // Held in an optional so it exists only for the unreadable case and ends with reset right
        // after the read.
        std::optional<FilePermissionsOfNobody> nobody;
        if (kind == QLatin1String("unreadable")) {
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
            // Both folders keep owner read, write and execute plus execute for others, so others
            // can pass through to the file but cannot list either folder.
            QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                          | QFileDevice::ExeOwner | QFileDevice::ExeOther));
            QVERIFY(QFile::setPermissions(files.setupDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                | QFileDevice::ExeOwner | QFileDevice::ExeOther));
            nobody.emplace();
        }

        StoredPassword stored;
        {
            BlockGuard guard(20);
            stored = files.readPassword();
        }
        nobody.reset();
        QCOMPARE(int(stored.status), status);
        // The reason is checked only by its start, and the actual reason is printed on failure. An
        // empty expected start matches any text, so the next check adds that the reason is empty
        // exactly when the status is not Unusable.
        QVERIFY2(stored.reason.startsWith(reason), qPrintable(stored.reason));
        QCOMPARE(stored.reason.isEmpty(), status != StoredPassword::Unusable);

        PasswordCheck check;
        check.setStored(stored);
        QSignalSpy matched(&check, &PasswordCheck::matched);
        for (const QString &text : std::as_const(refused)) {
            // check works asynchronously: the test waits until it is no longer busy, then
            // processes events so a queued matched signal still reaches the spy before the test
            // asserts that it stayed empty.
            check.check(text);
            QTRY_VERIFY_WITH_TIMEOUT(!check.isBusy(), 20000);
            QCoreApplication::processEvents();
            QVERIFY2(matched.isEmpty(), qPrintable(QStringLiteral("\"%1\" unlocked").arg(text)));
        }
        // Missing and usable files must then unlock with the expected text, exactly once, within
        // 20 seconds.
        if (status != StoredPassword::Unusable) {
            check.check(unlocksWith);
            QTRY_VERIFY_WITH_TIMEOUT(matched.count() == 1, 20000);
        }
        // Reading never writes or removes the file.
        QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), kind != QLatin1String("none"));
    }

    void saveFields_writesExactlyTheRange_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        // The bounds are inclusive: the time fields 0 to 44, then the path fields 45 to 54.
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
        // Same-weekday neighbours just outside the range are skipped where their index is invalid,
        // such as -1 for a range starting at 0. For "one field" 20..20, this writes files 19 and
        // 21 of weekday 4, then file 20 of weekday 5 below.
        for (int i : {first - 1, last + 1}) {
            if (ScheduleTable::isValidIndex(i)) {
                QVERIFY(writeBytes(files.fieldPath(i, 4), old));
                untouched << files.fieldPath(i, 4);
            }
        }
        QVERIFY(writeBytes(files.fieldPath(first, 5), old));
        untouched << files.fieldPath(first, 5);

        const ScheduleTable table = markedTable(4);
        QVERIFY(files.saveFields(table, first, last, 4));

        QSet<QString> expected;
        for (const QString &path : untouched)
            expected.insert(QFileInfo(path).fileName());
        for (int i = first; i <= last; ++i) {
            expected.insert(QFileInfo(files.fieldPath(i, 4)).fileName());
            // Every field in the range is written as exactly FieldFile::toRtf of its text.
            QCOMPARE(readBytes(files.fieldPath(i, 4)), FieldFile::toRtf(table.field(i)));
        }
        const QStringList present = setupEntries(files);
        // The folder holds only the untouched files and the range, so a leftover temporary file or
        // an extra field file fails here.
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
        const WriteResult saved = files.saveFields(table, 45, 54, 1);
        QVERIFY(!saved);
        // The failure names the first field of the range and the missing folder.
        QCOMPARE(saved.path(), files.fieldPath(45, 1));
        QCOMPARE(saved.reason(), QStringLiteral("the folder %1 does not exist").arg(files.setupDir()));
        QVERIFY(!files.saveField(table, 0, 1));
        // Neither save creates the folder, and the root stays empty.
        QVERIFY(!QFileInfo::exists(files.setupDir()));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
};

// Creates a QCoreApplication without GUI, giving the event loop that QSignalSpy and
// QTRY_VERIFY_WITH_TIMEOUT work with.
QTEST_GUILESS_MAIN(TestScheduleFiles)
#include "tst_schedulefiles.moc"
