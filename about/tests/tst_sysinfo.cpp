/*
 * Tests SysInfo against a fake registry, fake program launcher and fake info box, checking two
 * things: how GetKeyValue turns raw registry values into text, and the order in which StartSysInfo
 * looks for the program and starts it. Each test passes the three fakes by reference into SysInfo,
 * makes its calls, then inspects what the fakes recorded: roots, keys opened, access masks, buffer
 * sizes, file tests, start attempts and messages shown. Both data-driven tests pair a _data slot
 * that adds columns and rows with a slot whose QFETCH names must match those columns. The
 * constants below are shared by every test.
 */
#include "fakes.h"
#include "sysinfo.h"

#include <QtTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// Only the GetKeyValue row tests write values under this key.
const QByteArray testKey = "SOFTWARE\\Test";
// StartSysInfo reads PATH under this key first and reads the MSINFO value under locationKey only
// when PATH yields nothing usable.
const QByteArray pathKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
const QByteArray locationKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
// The one message text every failing StartSysInfo path is expected to show, compared against
// infoBox.shown.
const QString unavailable = QStringLiteral("此时系统信息不可用");

// How a GetKeyValue row expects the call to end: a true return, a false return, or an
// EmptyRegistryValue exception.
enum Outcome {
    Found,
    NotFound,
    Error,
};

// Raw bytes of a type 4 value, least significant first. For example, 0x12345678 is stored as 78 56
// 34 12, and GetKeyValue must read it back as 305419896.
QByteArray dword(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Adds the terminating zero byte that stored text usually carries, so rows can check whether it is
// stripped.
QByteArray withNul(const QByteArray &text)
{
    return text + QByteArray(1, '\0');
}

} // namespace

// Needed so Outcome can be a QTest column and be read back with QFETCH.
Q_DECLARE_METATYPE(Outcome)

class tst_SysInfo : public QObject
{
    Q_OBJECT

private slots:
    void GetKeyValue_readsValueIntoText_data();
    void GetKeyValue_readsValueIntoText();
    void GetKeyValue_asksForKeyWithAccessAndFullZeroedBuffer();
    void StartSysInfo_findsAndStartsProgramOrTellsUser_data();
    void StartSysInfo_findsAndStartsProgramOrTellsUser();
    void StartSysInfo_withoutRegistryAlwaysShowsMessage();
};

// keyVal is the text expected in the out-parameter after the call; "as passed" means GetKeyValue
// must leave the parameter untouched.
void tst_SysInfo::GetKeyValue_readsValueIntoText_data()
{
    QTest::addColumn<bool>("keyExists");
    QTest::addColumn<bool>("valueExists");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("keyVal");

    const QString passed = QStringLiteral("as passed");
    QTest::newRow("text with trailing NUL loses it")
        << true << true << 1u << withNul("C:\\WINDOWS\\MSINFO32.EXE") << Found
        << QStringLiteral("C:\\WINDOWS\\MSINFO32.EXE");
    QTest::newRow("text without trailing NUL is kept whole")
        << true << true << 1u << QByteArray("C:\\WINDOWS\\MSINFO32.EXE") << Found
        << QStringLiteral("C:\\WINDOWS\\MSINFO32.EXE");
    // Worked case: "ab\0\0" gives "ab" followed by one NUL character, so only a single trailing
    // NUL is dropped.
    QTest::newRow("only the last of two NULs goes")
        << true << true << 1u << QByteArray("ab\0\0", 4) << Found << QString(QStringLiteral("ab") + QChar(0));
    QTest::newRow("text of one NUL is empty") << true << true << 1u << QByteArray(1, '\0') << Found << QString();
    QTest::newRow("32-bit number 26") << true << true << 4u << dword(26) << Found << QStringLiteral("26");
    QTest::newRow("32-bit number, least significant byte first")
        << true << true << 4u << dword(0x12345678) << Found << QStringLiteral("305419896");
    QTest::newRow("32-bit number with every bit set")
        << true << true << 4u << dword(0xffffffff) << Found << QStringLiteral("4294967295");
    QTest::newRow("32-bit zero") << true << true << 4u << dword(0) << Found << QStringLiteral("0");
    // Types other than 1 and 4 still return true but write nothing into the value.
    QTest::newRow("expandable text (type 2) leaves value as passed")
        << true << true << 2u << withNul("%SystemRoot%\\MSINFO32.EXE") << Found << passed;
    QTest::newRow("binary (type 3) leaves value as passed")
        << true << true << 3u << QByteArray("\x01\x02\x03", 3) << Found << passed;
    // The read buffer holds 1024 bytes, so 1024 bytes with no terminator fit exactly. At 1025
    // bytes the call returns false and clears the value.
    QTest::newRow("text of exactly 1024 bytes fits")
        << true << true << 1u << QByteArray(1024, 'a') << Found << QString(1024, QLatin1Char('a'));
    QTest::newRow("text of 1025 bytes does not fit: failure")
        << true << true << 1u << QByteArray(1025, 'a') << NotFound << QString();
    // A zero-byte value throws instead of returning, whatever its type, and leaves the value as
    // passed.
    QTest::newRow("value of 0 bytes is an error") << true << true << 1u << QByteArray() << Error << passed;
    QTest::newRow("number of 0 bytes is an error too") << true << true << 4u << QByteArray() << Error << passed;
    // A missing value and a missing key both return false and clear the value to an empty string.
    QTest::newRow("missing value: failure") << true << false << 1u << QByteArray() << NotFound << QString();
    QTest::newRow("missing key: failure") << false << false << 1u << QByteArray() << NotFound << QString();
}

void tst_SysInfo::GetKeyValue_readsValueIntoText()
{
    QFETCH(bool, keyExists);
    QFETCH(bool, valueExists);
    QFETCH(quint32, type);
    QFETCH(QByteArray, data);
    QFETCH(Outcome, outcome);
    QFETCH(QString, keyVal);

    FakeRegistry registry;
    // A row with no value but an existing key gets the key alone from addKey. A row with neither
    // gets an empty registry.
    if (valueExists)
        registry.setValue(testKey, "VALUE", type, data);
    else if (keyExists)
        registry.addKey(testKey);
    FakePrograms programs;
    FakeInfoBox infoBox;
    SysInfo sysInfo(registry, programs, infoBox);

    // The sentinel lets each row tell whether GetKeyValue wrote to the value at all.
    QString value = QStringLiteral("as passed");
    switch (outcome) {
    case Found:
        QVERIFY(sysInfo.GetKeyValue(Registry::localMachine, QString::fromLatin1(testKey), "VALUE", value));
        break;
    case NotFound:
        QVERIFY(!sysInfo.GetKeyValue(Registry::localMachine, QString::fromLatin1(testKey), "VALUE", value));
        break;
    case Error:
        QVERIFY_THROWS_EXCEPTION(EmptyRegistryValue,
                                 sysInfo.GetKeyValue(Registry::localMachine, QString::fromLatin1(testKey),
                                                     "VALUE", value));
        break;
    }
    // This check runs after the exception case too, so a throw must leave the value unchanged.
    QCOMPARE(value, keyVal);
    // Whatever happened, an opened key is closed exactly once.
    QCOMPARE(registry.keysLeftOpen(), 0);
    // Every key that was opened must be closed again, with no close of an unopened or already
    // closed key, even when the call throws.
    QCOMPARE(registry.badCloses, 0);
    // GetKeyValue itself never shows a message in any row.
    QVERIFY(infoBox.shown.isEmpty());
}

// Pins the exact registry request: one root, one key, one access mask, one value name, a 1024-byte
// buffer and a buffer zeroed before the query.
void tst_SysInfo::GetKeyValue_asksForKeyWithAccessAndFullZeroedBuffer()
{
    FakeRegistry registry;
    registry.setValue(pathKey, "PATH", 1, withNul("x"));
    FakePrograms programs;
    FakeInfoBox infoBox;
    SysInfo sysInfo(registry, programs, infoBox);

    QString value;
    // Passes the root as a raw number. The StartSysInfo test requires every opened root to equal
    // this same number.
    QVERIFY(sysInfo.GetKeyValue(0x80000002u, QString::fromLatin1(pathKey), QStringLiteral("PATH"), value));
    QCOMPARE(registry.roots, QList<quint32>({0x80000002u}));
    QCOMPARE(registry.openedKeys, QList<QByteArray>({pathKey}));
    QCOMPARE(registry.accessMasks, QList<quint32>({0x2003Fu}));
    QCOMPARE(registry.queriedValues, QList<QByteArray>({"PATH"}));
    QCOMPARE(registry.bufferSizes, QList<quint32>({1024u}));
    QVERIFY(registry.buffersZeroed);
}

// Expected order: a text PATH value is started directly, with no file test and no MSINFO lookup.
// Without PATH, the MSINFO folder plus "\MSINFO32.EXE" is tested for existence and then started.
// Every failure shows the message once.
void tst_SysInfo::StartSysInfo_findsAndStartsProgramOrTellsUser_data()
{
    // A value column: type 0 means the value is missing.
    QTest::addColumn<quint32>("pathType");
    QTest::addColumn<QByteArray>("pathData");
    QTest::addColumn<quint32>("locationType");
    QTest::addColumn<QByteArray>("locationData");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("startable");
    QTest::addColumn<QStringList>("expectedFileTests");
    QTest::addColumn<QStringList>("expectedStarts");
    QTest::addColumn<bool>("locationLooked");
    QTest::addColumn<bool>("message");

    const QString program = QStringLiteral("C:\\Program Files\\Common Files\\Microsoft Shared\\MSInfo\\msinfo32.exe");
    const QByteArray folder = "C:\\Program Files\\Common Files\\Microsoft Shared\\MSInfo";
    const QString inFolder = QString::fromLatin1(folder) + QStringLiteral("\\MSINFO32.EXE");

    // files are the paths the existence test accepts, and startable are the paths whose start
    // succeeds.
    QTest::newRow("PATH names the program: started, no existence test")
        << 1u << withNul(program.toLatin1()) << 1u << withNul(folder) << QStringList {inFolder}
        << QStringList {program, inFolder} << QStringList {} << QStringList {program} << false << false;
    QTest::newRow("PATH names a program that does not start: message, no second lookup")
        << 1u << withNul(program.toLatin1()) << 1u << withNul(folder) << QStringList {inFolder}
        << QStringList {inFolder} << QStringList {} << QStringList {program} << false << true;
    QTest::newRow("PATH missing, MSINFO folder holds MSINFO32.EXE: started")
        << 0u << QByteArray() << 1u << withNul(folder) << QStringList {inFolder} << QStringList {inFolder}
        << QStringList {inFolder} << QStringList {inFolder} << true << false;
    // Worked case: "D:\Tools\" plus "\MSINFO32.EXE" gives "D:\Tools\\MSINFO32.EXE", because the
    // path is joined without normalising.
    QTest::newRow("MSINFO ending in a backslash gets \\MSINFO32.EXE appended unchanged")
        << 0u << QByteArray() << 1u << withNul("D:\\Tools\\")
        << QStringList {QStringLiteral("D:\\Tools\\\\MSINFO32.EXE")}
        << QStringList {QStringLiteral("D:\\Tools\\\\MSINFO32.EXE")}
        << QStringList {QStringLiteral("D:\\Tools\\\\MSINFO32.EXE")}
        << QStringList {QStringLiteral("D:\\Tools\\\\MSINFO32.EXE")} << true << false;
    QTest::newRow("MSINFO folder without MSINFO32.EXE: message")
        << 0u << QByteArray() << 1u << withNul(folder) << QStringList {} << QStringList {inFolder}
        << QStringList {inFolder} << QStringList {} << true << true;
    QTest::newRow("MSINFO32.EXE exists but does not start: message")
        << 0u << QByteArray() << 1u << withNul(folder) << QStringList {inFolder} << QStringList {}
        << QStringList {inFolder} << QStringList {inFolder} << true << true;
    QTest::newRow("neither value: message")
        << 0u << QByteArray() << 0u << QByteArray() << QStringList {} << QStringList {} << QStringList {}
        << QStringList {} << true << true;
    // A type 2 PATH counts as found but leaves the name empty, so an empty name is started. Its
    // failure does not fall back to MSINFO.
    QTest::newRow("PATH of another type starts the empty name, which fails: message")
        << 2u << withNul(program.toLatin1()) << 1u << withNul(folder) << QStringList {inFolder}
        << QStringList {program, inFolder} << QStringList {} << QStringList {QString()} << false << true;
    // Likewise, a type 2 MSINFO value leaves the folder empty, so the tested path becomes
    // "\MSINFO32.EXE".
    QTest::newRow("MSINFO of another type tests \\MSINFO32.EXE at the drive root")
        << 0u << QByteArray() << 2u << withNul(folder) << QStringList {} << QStringList {}
        << QStringList {QStringLiteral("\\MSINFO32.EXE")} << QStringList {} << true << true;
    QTest::newRow("MSINFO of another type, root MSINFO32.EXE present: started")
        << 0u << QByteArray() << 2u << withNul(folder) << QStringList {QStringLiteral("\\MSINFO32.EXE")}
        << QStringList {QStringLiteral("\\MSINFO32.EXE")} << QStringList {QStringLiteral("\\MSINFO32.EXE")}
        << QStringList {QStringLiteral("\\MSINFO32.EXE")} << true << false;
    // The empty-value error ends the whole search: no MSINFO lookup, no file test, just the
    // message.
    QTest::newRow("PATH of 0 bytes: message at once, no second lookup")
        << 1u << QByteArray() << 1u << withNul(folder) << QStringList {inFolder} << QStringList {inFolder}
        << QStringList {} << QStringList {} << false << true;
    QTest::newRow("MSINFO of 0 bytes: message")
        << 0u << QByteArray() << 1u << QByteArray() << QStringList {inFolder} << QStringList {inFolder}
        << QStringList {} << QStringList {} << true << true;
    // 2000 bytes overflow the 1024-byte buffer, so PATH reads as missing and the search falls
    // through to MSINFO.
    QTest::newRow("PATH over 1024 bytes counts as missing")
        << 1u << QByteArray(2000, 'p') << 1u << withNul(folder) << QStringList {inFolder}
        << QStringList {inFolder} << QStringList {inFolder} << QStringList {inFolder} << true << false;
}

void tst_SysInfo::StartSysInfo_findsAndStartsProgramOrTellsUser()
{
    QFETCH(quint32, pathType);
    QFETCH(QByteArray, pathData);
    QFETCH(quint32, locationType);
    QFETCH(QByteArray, locationData);
    QFETCH(QStringList, files);
    QFETCH(QStringList, startable);
    QFETCH(QStringList, expectedFileTests);
    QFETCH(QStringList, expectedStarts);
    QFETCH(bool, locationLooked);
    QFETCH(bool, message);

    FakeRegistry registry;
    // Type 0 leaves the value out of the registry entirely.
    if (pathType != 0)
        registry.setValue(pathKey, "PATH", pathType, pathData);
    if (locationType != 0)
        registry.setValue(locationKey, "MSINFO", locationType, locationData);
    FakePrograms programs;
    programs.files = QSet<QString>(files.begin(), files.end());
    programs.startable = QSet<QString>(startable.begin(), startable.end());
    FakeInfoBox infoBox;
    SysInfo sysInfo(registry, programs, infoBox);

    sysInfo.StartSysInfo();

    QCOMPARE(programs.fileTests, expectedFileTests);
    QCOMPARE(programs.startAttempts, expectedStarts);
    // PATH's key is opened first in every row, so each row opens at least one key.
    QCOMPARE(registry.openedKeys.first(), pathKey);
    QCOMPARE(registry.openedKeys.contains(locationKey), locationLooked);
    // The message is shown at most once per StartSysInfo call.
    QCOMPARE(infoBox.shown, message ? QStringList {unavailable} : QStringList {});
    QCOMPARE(registry.keysLeftOpen(), 0);
    for (quint32 root : std::as_const(registry.roots))
        QCOMPARE(root, 0x80000002u);
}

void tst_SysInfo::StartSysInfo_withoutRegistryAlwaysShowsMessage()
{
    // Without a registry, each StartSysInfo call shows the message and neither tests nor starts
    // anything, even though "\MSINFO32.EXE" and the empty name are set up to succeed. The second
    // call shows the message is repeated on every call.
    NoRegistry registry;
    FakePrograms programs;
    programs.files = {QStringLiteral("\\MSINFO32.EXE")};
    programs.startable = {QString(), QStringLiteral("\\MSINFO32.EXE")};
    FakeInfoBox infoBox;
    SysInfo sysInfo(registry, programs, infoBox);

    sysInfo.StartSysInfo();
    sysInfo.StartSysInfo();
    QCOMPARE(infoBox.shown, QStringList({unavailable, unavailable}));
    QVERIFY(programs.startAttempts.isEmpty());
    QVERIFY(programs.fileTests.isEmpty());

    // This build's own registry has no values either.
    const auto system = systemRegistry();
    SysInfo real(*system, programs, infoBox);
    QString value = QStringLiteral("x");
#ifndef Q_OS_WIN
    QVERIFY(!real.GetKeyValue(Registry::localMachine, SysInfo::sysInfoKey, SysInfo::sysInfoValue, value));
    QCOMPARE(value, QString());
#endif
}

// Runs the tests without a GUI application. The moc include is required because tst_SysInfo is
// declared with Q_OBJECT in this .cpp file.
QTEST_GUILESS_MAIN(tst_SysInfo)
#include "tst_sysinfo.moc"
