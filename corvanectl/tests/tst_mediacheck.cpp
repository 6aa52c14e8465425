// What `corvanectl check` says about the files music and news items name,
// on data folders laid out as after a move from the old Windows PC: drive
// folders, names in another letter case, GBK playlists with CR LF, network
// paths, and MIDI with and without a soundfont. Each row compares the whole
// output.
#include "ctltestsupport.h"

#include "fieldfile.h"
#include "gbk.h"
#include "schedulecheck.h"
#include "schedulefiles.h"
#include "scheduletable.h"

#include "blockguard.h"
#include "testfiles.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace corvane;
using corvane::testsupport::writeBytes;
using namespace corvane::ctltest;
using corvane::testsupport::BlockGuard;

namespace {

// A data folder with every bugle call, one of them named in upper case as
// a copy from Windows may be.
void addBugleFiles(const QString &dir)
{
    // Every bugle call file is given "ID3" bytes so it looks like sound. None of the expected
    // outputs mention bugle calls, so the check must find 熄灯号 under its upper-case .MP3 name.
    for (int row = 0; row < ScheduleTable::BugleCallCount; ++row)
        QVERIFY(writeBytes(dir + u'/' + ScheduleTable::bugleCallFile(row), "ID3"));
    QVERIFY(QFile::rename(dir + QStringLiteral("/熄灯号.mp3"), dir + QStringLiteral("/熄灯号.MP3")));
    QVERIFY(writeBytes(dir + u'/' + ScheduleTable::emergencyFile(), "ID3"));
}

} // namespace

class TestMediaCheck : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void check_reportsWhatWillNotSound_data();
    void check_reportsWhatWillNotSound();
    void check_program_looksForSoundfontsWhereFluidsynthDoes();
};

void TestMediaCheck::initTestCase()
{
    // The GBK encoder is needed to write the migrated playlists, so the whole case fails here
    // first when it is missing.
    QVERIFY(gbk::available());
}

void TestMediaCheck::check_reportsWhatWillNotSound_data()
{
    // Monday's path fields; each gets a play time, 07:00:0N for field 45+N.
    QTest::addColumn<QMap<int, QString>>("paths");
    // Files to make, relative to the data folder; a name followed by "="
    // gets the text after it in GBK with CR LF (a playlist, or text in
    // place of a sound); "=<FIFO>" makes a FIFO, "=<LINK>target" a
    // symbolic link and "=<SIZE>n" a playlist of n bytes.
    QTest::addColumn<QStringList>("files");
    // True puts a TimGM6mb.sf2 into the temporary sounds/sf2 folder given to the check.
    QTest::addColumn<bool>("soundfont");
    // The whole output; @DIR@ is the data folder.
    QTest::addColumn<QStringList>("expected");

    // Day 2 is 星期一. Field 45's time is field 35 (45 − 10), written as 07:00:00, so this prefix
    // belongs to every finding on field 45.
    const QString music1 = QStringLiteral("星期一 (2) field 35 音乐一 时间 at 07:00:00: ");

    // D: maps to the folder D in the data folder. The different letter case in the folder and file
    // names still finds both files, so nothing is reported.
    QTest::newRow("drive path found in its drive folder, letter case ignored")
        << QMap<int, QString>{{45, "D:\\音乐\\MARCH.mp3"}, {46, "d:\\新闻\\早间.MP3"}}
        << QStringList{"D/音乐/march.mp3", "D/新闻/早间.mp3"} << true << QStringList{};
    QTest::newRow("drive path missing: where it was looked for and where to copy it")
        << QMap<int, QString>{{45, "D:\\音乐\\国歌.mp3"}} << QStringList{} << true
        << QStringList{music1 + "the file \"D:\\音乐\\国歌.mp3\" (field 45) does not exist: it is looked for as "
                                "@DIR@/D/音乐/国歌.mp3 (letter case ignored); copy it there from the old PC, or copy "
                                "the old PC's D: drive folders into @DIR@/D (or link @DIR@/D to where they are)"};
    QTest::newRow("relative path with backslashes, found")
        << QMap<int, QString>{{45, "音乐\\午休.mp3"}} << QStringList{"音乐/午休.mp3"} << true << QStringList{};
    QTest::newRow("relative path missing")
        << QMap<int, QString>{{45, "音乐\\没有.mp3"}} << QStringList{} << true
        << QStringList{music1 + "the file \"音乐\\没有.mp3\" (field 45) does not exist "
                                "(looked for as @DIR@/音乐/没有.mp3, letter case ignored)"};
    // The placeholder 未设定 has no folder part, and its message names no looked-for path.
    QTest::newRow("placeholder path")
        << QMap<int, QString>{{45, "未设定"}} << QStringList{} << true
        << QStringList{music1 + "the file \"未设定\" (field 45) does not exist"};
    QTest::newRow("folder instead of a file")
        << QMap<int, QString>{{45, "D:\\音乐"}} << QStringList{"D/音乐/a.mp3"} << true
        << QStringList{music1 + "the file \"D:\\音乐\" (field 45) is a folder (@DIR@/D/音乐), not a sound file"};
    // The FIFO must be recognised from its type without being opened. The BlockGuard in the test
    // keeps a blocking open from passing unnoticed.
    QTest::newRow("FIFO instead of a file, never opened")
        << QMap<int, QString>{{45, "D:\\音乐\\管道.mp3"}} << QStringList{"D/音乐/管道.mp3=<FIFO>"} << true
        << QStringList{music1 + "the file \"D:\\音乐\\管道.mp3\" (field 45) is a FIFO (named pipe) "
                                "(@DIR@/D/音乐/管道.mp3), not a sound file"};
    // The item in field 46 is timed by field 36, written as 07:00:01 (46 − 45 = 1), and so gets
    // its own prefix, 音乐二.
    QTest::newRow("text named .mp3, and an empty file")
        << QMap<int, QString>{{45, "说明.mp3"}, {46, "空.wav"}} << QStringList{"说明.mp3=这不是声音", "空.wav="} << true
        << QStringList{music1 + "the file \"说明.mp3\" (field 45) cannot be played (@DIR@/说明.mp3): it starts like "
                                "text, not like a sound",
                       "星期一 (2) field 36 音乐二 时间 at 07:00:01: the file \"空.wav\" (field 46) cannot be played "
                       "(@DIR@/空.wav): it is empty"};
    QTest::newRow("FIFO named like a playlist")
        << QMap<int, QString>{{45, "media\\fifo.m3u"}} << QStringList{"media/fifo.m3u=<FIFO>"} << true
        << QStringList{music1 + "the file \"media\\fifo.m3u\" (field 45) is a FIFO (named pipe) "
                                "(@DIR@/media/fifo.m3u), not a sound file"};
    QTest::newRow("FIFO named like a sound file")
        << QMap<int, QString>{{45, "fifo.mp3"}} << QStringList{"fifo.mp3=<FIFO>"} << true
        << QStringList{music1 + "the file \"fifo.mp3\" (field 45) is a FIFO (named pipe) "
                                "(@DIR@/fifo.mp3), not a sound file"};
    // The link is followed: the target's type, a character device, is reported, and the playlist
    // is not read from /dev/zero.
    QTest::newRow("playlist linked to an endless device")
        << QMap<int, QString>{{45, "zero.m3u"}} << QStringList{"zero.m3u=<LINK>/dev/zero"} << true
        << QStringList{music1 + "the file \"zero.m3u\" (field 45) is a character device "
                                "(@DIR@/zero.m3u), not a sound file"};
    // 1048577 bytes is one byte over 1 MiB (1048576). The finding is about the playlist itself, so
    // it has no item prefix.
    QTest::newRow("playlist over the size limit")
        << QMap<int, QString>{{45, "big.m3u"}} << QStringList{"big.m3u=<SIZE>1048577"} << true
        << QStringList{"playlist @DIR@/big.m3u: cannot be read (too large for a playlist: more than 1 MiB), so "
                       "nothing of it plays"};
    // N/x.mp3 makes the folder N exist, and the suggested drive folder is O. The migrated playlist
    // row, which has no N folder, gets N.
    QTest::newRow("network path: mount it, link it as a drive folder")
        << QMap<int, QString>{{45, "\\\\bugle-pc\\sounds\\新闻\\晚间.mp3"}} << QStringList{"N/x.mp3"} << true
        << QStringList{music1 + "the file \"\\\\bugle-pc\\sounds\\新闻\\晚间.mp3\" (field 45) is on the network share "
                                "//bugle-pc/sounds, which corvane does not open: mount the share (e.g. mount -t cifs "
                                "//bugle-pc/sounds /mnt/sounds), link it as a drive folder (ln -s /mnt/sounds @DIR@/O) "
                                "and write the path as O:\\新闻\\晚间.mp3"};
    QTest::newRow("URL cannot be checked and passes")
        << QMap<int, QString>{{45, "http://radio.example/news.mp3"}} << QStringList{} << true << QStringList{};
    // The .MID name matches the file march.mid despite the case, and with a soundfont present
    // nothing is reported.
    QTest::newRow("MIDI with a soundfont")
        << QMap<int, QString>{{45, "D:\\music\\march.MID"}} << QStringList{"D/music/march.mid"} << true << QStringList{};
    // Without a soundfont only the MIDI item is reported; the mp3 in field 46 still passes.
    QTest::newRow("MIDI without a soundfont")
        << QMap<int, QString>{{45, "D:\\music\\march.MID"}, {46, "D:\\music\\song.mp3"}}
        << QStringList{"D/music/march.mid", "D/music/song.mp3"} << false
        << QStringList{music1 + "the file \"D:\\music\\march.MID\" (field 45) is MIDI, which sounds only with a "
                                "soundfont, and none is installed (looked in @SF@): install the package "
                                "timgm6mb-soundfont"};
    QTest::newRow("migrated playlist: each entry that will not sound, by line")
        << QMap<int, QString>{{45, "D:\\lists\\今天.M3U"}}
        << QStringList{"D/音乐/march.mid", "D/音乐/国歌.mp3",
                       "D/lists/今天.m3u=#EXTM3U\nD:\\音乐\\国歌.MP3\nd:\\音乐\\没有.mp3\n\n本地.mp3\n"
                       "\\\\srv\\music\\a.mp3\nD:\\音乐\\March.MID\nother.m3u\nhttp://radio.example/a.mp3\n",
                       "D/lists/other.m3u=a.mp3\n"}
        << false
        << QStringList{
               "playlist @DIR@/D/lists/今天.m3u line 3: \"d:\\音乐\\没有.mp3\" does not exist: it is looked for as "
               "@DIR@/D/音乐/没有.mp3 (letter case ignored); copy it there from the old PC, or copy the old PC's D: "
               "drive folders into @DIR@/D (or link @DIR@/D to where they are)",
               "playlist @DIR@/D/lists/今天.m3u line 5: \"本地.mp3\" does not exist "
               "(looked for as @DIR@/D/lists/本地.mp3, letter case ignored)",
               "playlist @DIR@/D/lists/今天.m3u line 6: \"\\\\srv\\music\\a.mp3\" is on the network share //srv/music, "
               "which corvane does not open: mount the share (e.g. mount -t cifs //srv/music /mnt/music), link it as "
               "a drive folder (ln -s /mnt/music @DIR@/N) and write the path as N:\\a.mp3",
               "playlist @DIR@/D/lists/今天.m3u line 7: \"D:\\音乐\\March.MID\" is MIDI, which sounds only with a "
               "soundfont, and none is installed (looked in @SF@): install the package timgm6mb-soundfont",
               "playlist @DIR@/D/lists/今天.m3u line 8: \"other.m3u\" is a playlist, which is not played from inside "
               "a playlist"};
    // Two items name the same playlist in different letter case, and its entry is reported once.
    QTest::newRow("playlist named by two items is looked into once")
        << QMap<int, QString>{{45, "D:\\lists\\day.m3u"}, {46, "d:\\LISTS\\DAY.M3U"}}
        << QStringList{"D/lists/day.m3u=gone.mp3\n"} << true
        << QStringList{"playlist @DIR@/D/lists/day.m3u line 1: \"gone.mp3\" does not exist "
                       "(looked for as @DIR@/D/lists/gone.mp3, letter case ignored)"};
    // A header and blank lines count as no entries.
    QTest::newRow("playlist without entries")
        << QMap<int, QString>{{46, "D:\\empty.m3u"}} << QStringList{"D/empty.m3u=#EXTM3U\n\n"} << true
        << QStringList{"playlist @DIR@/D/empty.m3u: has no entries, so nothing plays"};
    QTest::newRow("UTF-16 playlist is read")
        << QMap<int, QString>{{45, "u16.m3u"}} << QStringList{"D/音乐/国歌.mp3", "u16.m3u=<UTF-16>D:\\音乐\\国歌.mp3\n丢失.mp3\n"}
        << true
        << QStringList{"playlist @DIR@/u16.m3u line 2: \"丢失.mp3\" does not exist "
                       "(looked for as @DIR@/丢失.mp3, letter case ignored)"};
}

void TestMediaCheck::check_reportsWhatWillNotSound()
{
    using PathMap = QMap<int, QString>;
    QFETCH(PathMap, paths);
    QFETCH(QStringList, files);
    QFETCH(bool, soundfont);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    // The soundfont folders are given to checkSchedule directly, so the machine's installed
    // soundfonts play no part.
    QTemporaryDir fonts;
    addBugleFiles(dir.path());
    if (soundfont)
        QVERIFY(writeBytes(fonts.filePath(QStringLiteral("sounds/sf2/TimGM6mb.sf2")), "RIFF"));
    const QStringList fontFolders{fonts.filePath(QStringLiteral("sounds/sf2")), fonts.filePath(QStringLiteral("soundfonts"))};

    for (const QString &file : files) {
        // Without "=", the spec is a plain file with "ID3" bytes. Otherwise the part after "="
        // selects a FIFO, a link, a sized playlist, or text to encode.
        const qsizetype eq = file.indexOf(u'=');
        if (eq < 0) {
            QVERIFY(writeBytes(dir.filePath(file), "ID3"));
            continue;
        }
        QString text = file.mid(eq + 1);
        const QString target = dir.filePath(file.left(eq));
        if (text == QLatin1String("<FIFO>")) {
            // mkfifo does not create folders, so the parent is made first.
            QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0644), 0);
            continue;
        }
        if (text.startsWith(QLatin1String("<LINK>"))) {
            // QFile::link takes the target first and the link name second: the link at `target`
            // points at the text after <LINK>.
            QVERIFY(QFile::link(text.mid(6), target));
            continue;
        }
        if (text.startsWith(QLatin1String("<SIZE>"))) {
            // "a.mp3\n" is 6 bytes and the rest is filled with '#' up to n. For example, 1048577 =
            // 6 + 1048571.
            QVERIFY(writeBytes(target, "a.mp3\n" + QByteArray(text.mid(6).toInt() - 6, '#')));
            continue;
        }
        // CR LF is applied before either encoding, so the UTF-16 playlist also has Windows line
        // ends.
        text.replace(u'\n', QLatin1String("\r\n"));
        QByteArray bytes;
        if (text.startsWith(QLatin1String("<UTF-16>"))) {
            text = text.mid(8);
            // FF FE is the little-endian UTF-16 byte order mark, followed by the string's code
            // units, 2 bytes each.
            bytes = QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        } else {
            bytes = gbk::encode(text);
        }
        QVERIFY(writeBytes(dir.filePath(file.left(eq)), bytes));
    }
    ScheduleFiles schedule(dir.path());
    schedule.createSetupDir();
    for (auto it = paths.cbegin(); it != paths.cend(); ++it) {
        // Each path field N gets its time in field N − 10. For example, field 46 gets time field
        // 36 with 07:00:01.
        const int timeField = it.key() - 10;
        QVERIFY(FieldFile::save(schedule.fieldPath(timeField, 2), QStringLiteral("07:00:0%1").arg(it.key() - 45)));
        QVERIFY(FieldFile::save(schedule.fieldPath(it.key(), 2), it.value()));
    }

    expected.replaceInStrings(QStringLiteral("@DIR@"), dir.path());
    // @SF@ becomes the two font folders joined by ", ", as the check names them.
    expected.replaceInStrings(QStringLiteral("@SF@"), fontFolders.join(QStringLiteral(", ")));
    QStringList findings;
    {
        // Looking at a FIFO or a device must not wait on it.
        BlockGuard guard(20);
        findings = ctl::checkSchedule(dir.path(), {2}, fontFolders);
    }
    // Both lists are printed in full before the comparison, to make a difference easy to see.
    if (findings != expected) {
        qWarning("got:\n%s", qPrintable(findings.join(u'\n')));
        qWarning("expected:\n%s", qPrintable(expected.join(u'\n')));
    }
    QCOMPARE(findings, expected);
}

// Runs the program end to end. XDG_DATA_DIRS points at an empty temporary share, so soundfonts are
// looked for in share/sounds/sf2 and share/soundfonts.
void TestMediaCheck::check_program_looksForSoundfontsWhereFluidsynthDoes()
{
    QTemporaryDir dir;
    addBugleFiles(dir.path());
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("D/music/march.mid")), "MThd"));
    ScheduleFiles schedule(dir.path());
    schedule.createSetupDir();
    // On day 4, field 35 times the MIDI item in field 45.
    QVERIFY(FieldFile::save(schedule.fieldPath(35, 4), QStringLiteral("08:00:00")));
    QVERIFY(FieldFile::save(schedule.fieldPath(45, 4), QStringLiteral("D:\\music\\march.mid")));

    QTemporaryDir share;
    QProcessEnvironment env = programEnvironment();
    env.insert(QStringLiteral("XDG_DATA_DIRS"), share.path());
    Result r = runProgram({QStringLiteral("--dir"), dir.path(), QStringLiteral("check")}, {}, env);
    // Any finding makes `check` exit with 1.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains(QStringLiteral("is MIDI, which sounds only with a soundfont, and none is installed (looked in %1/sounds/sf2, %1/soundfonts)")
                                .arg(share.path())),
             qPrintable(r.out));

    // A soundfont where fluidsynth finds it, in any letter case.
    QVERIFY(writeBytes(share.filePath(QStringLiteral("soundfonts/FluidR3_GM.SF2")), "RIFF"));
    r = runProgram({QStringLiteral("--dir"), dir.path(), QStringLiteral("check")}, {}, env);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QStringLiteral("no problems found\n"));
}

QTEST_GUILESS_MAIN(TestMediaCheck)
#include "tst_mediacheck.moc"
