// The playlist reader: which lines are entries, where relative entries point,
// how the bytes are decoded, and which files are read at all: a FIFO, a
// device or a huge file named like a playlist fails at once. Nothing plays
// here.
#include "blockguard.h"
#include "gbk.h"
#include "playlist.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace corvane;
using corvane::testsupport::BlockGuard;

class TestPlaylist : public QObject
{
    Q_OBJECT
private slots:
    void parse_entries_data();
    void parse_entries();
    void decode_picksUtf8OrGbk_data();
    void decode_picksUtf8OrGbk();
    void read_resolvesAgainstPlaylistFolder();
    void read_refusesWhatIsNoPlaylistFile_data();
    void read_refusesWhatIsNoPlaylistFile();
    void read_gbkFixtureWithChineseNames();
    void read_migratedGbkPlaylistFindsDriveFoldersIgnoringCase();
    void lines_numberedAsInTheFile_data();
    void lines_numberedAsInTheFile();
    void playlistName_data();
    void playlistName();
};

// Each row feeds parsePlaylist with the playlist folder /music/list and the data folder /data (see
// parse_entries), so relative entries land under /music/list and drive paths under /data.
void TestPlaylist::parse_entries_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    const QString f = QStringLiteral("/music/list");
    QTest::newRow("relative entries resolve against the folder")
        << QByteArray("a.mp3\nsub/b.wav\n") << QStringList{f + "/a.mp3", f + "/sub/b.wav"};
    QTest::newRow("absolute entries stay")
        << QByteArray("/srv/x.mid\n") << QStringList{"/srv/x.mid"};
    QTest::newRow("comments and extended info are skipped")
        << QByteArray("#EXTM3U\n#EXTINF:12,Title\na.mp3\n# note\n") << QStringList{f + "/a.mp3"};
    QTest::newRow("blank and whitespace lines are skipped")
        << QByteArray("\n   \n\t\na.mp3\n\n") << QStringList{f + "/a.mp3"};
    QTest::newRow("CR LF and lone CR end lines")
        << QByteArray("a.mp3\r\nb.mp3\rc.mp3") << QStringList{f + "/a.mp3", f + "/b.mp3", f + "/c.mp3"};
    QTest::newRow("surrounding spaces are trimmed")
        << QByteArray("   a.mp3  \n") << QStringList{f + "/a.mp3"};
    // The ".." climbs out of list and the "." is dropped: /music/list + ../other/./c.mp3 gives
    // /music/other/c.mp3, not a path with dot segments left in.
    QTest::newRow("dot segments are cleaned")
        << QByteArray("../other/./c.mp3\n") << QStringList{"/music/other/c.mp3"};
    QTest::newRow("backslashes separate folders")
        << QByteArray("sub\\b.wav\n") << QStringList{f + "/sub/b.wav"};
    QTest::newRow("file URL becomes its path")
        << QByteArray("file:///srv/a%20b.mp3\n") << QStringList{"/srv/a b.mp3"};
    QTest::newRow("other URLs are kept as written")
        << QByteArray("http://radio.example/stream.mp3\n")
        << QStringList{"http://radio.example/stream.mp3"};
    // Entries are not sorted or deduplicated, so a track listed twice plays twice.
    QTest::newRow("order is file order, duplicates kept")
        << QByteArray("b.mp3\na.mp3\nb.mp3\n") << QStringList{f + "/b.mp3", f + "/a.mp3", f + "/b.mp3"};
    // A file with no entry lines yields an empty list rather than a failure; the caller has to
    // handle zero entries.
    QTest::newRow("only comments give no entries") << QByteArray("#EXTM3U\n#x\n") << QStringList{};
    QTest::newRow("empty file gives no entries") << QByteArray() << QStringList{};
    QTest::newRow("hash inside a name is part of it")
        << QByteArray("track#1.mp3\n") << QStringList{f + "/track#1.mp3"};
    // The drive letter becomes a folder under the data folder, upper-cased: "D:\music\a.mp3" maps
    // to /data/D/music/a.mp3, and "d:\b.mp3" maps to /data/D/b.mp3 as well.
    QTest::newRow("drive paths count from the data folder, any case of the letter")
        << QByteArray("D:\\music\\a.mp3\nd:\\b.mp3\n") << QStringList{"/data/D/music/a.mp3", "/data/D/b.mp3"};
    // A path starting with two backslashes is left untouched, backslashes included, so a later
    // stage can still tell it is a network path.
    QTest::newRow("network paths are kept as written")
        << QByteArray("\\\\server\\share\\a.mp3\n") << QStringList{"\\\\server\\share\\a.mp3"};
}

void TestPlaylist::parse_entries()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    // The third argument is the data folder that drive-letter entries count from; the second is
    // the folder relative entries count from.
    QCOMPARE(parsePlaylist(bytes, QStringLiteral("/music/list"), QStringLiteral("/data")), expected);
}

void TestPlaylist::decode_picksUtf8OrGbk_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    const QString text = QStringLiteral("起床号.mp3\n");
    QTest::newRow("UTF-8 without BOM") << text.toUtf8() << text;
    // The bytes EF BB BF are the UTF-8 byte order mark; the expected text omits it, so the decoder
    // must strip it and not keep it as a leading character.
    QTest::newRow("UTF-8 with BOM") << (QByteArray("\xEF\xBB\xBF") + text.toUtf8()) << text;
    QTest::newRow("GBK") << gbk::encode(text) << text;
    QTest::newRow("plain ASCII") << QByteArray("a.mp3\n") << QStringLiteral("a.mp3\n");
    // Notepad's "Unicode" and "Unicode big endian".
    QByteArray le("\xFF\xFE");
    QByteArray be("\xFE\xFF");
    for (QChar c : text) {
        le += char(c.unicode() & 0xff);
        le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8);
        be += char(c.unicode() & 0xff);
    }
    QTest::newRow("UTF-16 little endian with BOM") << le << text;
    QTest::newRow("UTF-16 big endian with BOM") << be << text;
}

void TestPlaylist::decode_picksUtf8OrGbk()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    // The GBK row cannot pass without the GBK codec, so its absence fails the test here instead of
    // looking like a decoding fault.
    QVERIFY(gbk::available());
    QCOMPARE(decodePlaylistText(bytes), expected);
}

void TestPlaylist::read_resolvesAgainstPlaylistFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("lists")));
    const QString path = dir.filePath(QStringLiteral("lists/day.m3u"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#EXTM3U\none.mp3\n../two.wav\n");
    file.close();
    // The current directory plays no part.
    const QString before = QDir::currentPath();
    QDir::setCurrent(QDir::rootPath());
    const PlaylistContents contents = readPlaylist(path);
    QDir::setCurrent(before);
    QVERIFY(contents.ok());
    // "../two.wav" in lists/day.m3u leaves lists, so it resolves to the temporary folder itself.
    QCOMPARE(contents.entries, (QStringList{QDir(dir.path()).filePath(QStringLiteral("lists/one.mp3")),
                                   QDir(dir.path()).filePath(QStringLiteral("two.wav"))}));
}

void TestPlaylist::read_refusesWhatIsNoPlaylistFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    // Only Missing comes with an empty reason. Every Failed row carries the exact reason text, and
    // the row at the limit must read normally.
    QTest::newRow("missing") << "missing" << int(ReadResult::Missing) << QString();
    QTest::newRow("FIFO") << "fifo" << int(ReadResult::Failed) << "not a regular file but a FIFO (named pipe)";
    // The file is a symbolic link, so the type check has to follow it to /dev/zero. That target
    // never ends, and a plain read of it would not finish.
    QTest::newRow("link to an endless device")
        << "link to zero" << int(ReadResult::Failed) << "not a regular file but a character device";
    QTest::newRow("folder") << "folder" << int(ReadResult::Failed) << "not a regular file but a folder";
    // The limit is inclusive: MaxPlaylistSize bytes are read, one byte more is refused.
    QTest::newRow("one byte over the size limit")
        << "too large" << int(ReadResult::Failed) << "too large for a playlist: more than 1 MiB";
    QTest::newRow("at the size limit") << "at the limit" << int(ReadResult::Read) << QString();
}

void TestPlaylist::read_refusesWhatIsNoPlaylistFile()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("day.m3u"));
    // A playlist of one entry, padded with comment lines up to its size.
    auto padded = [](qint64 size) {
        QByteArray bytes("a.mp3\n");
        bytes += '#';
        bytes += QByteArray(size - bytes.size() - 1, 'x');
        bytes += '\n';
        return bytes;
    };
    if (kind == QLatin1String("fifo")) {
        // Opening a FIFO for reading blocks until a writer appears, so the reader has to refuse it
        // by type before opening it.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    } else if (kind == QLatin1String("link to zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind != QLatin1String("missing")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray bytes = padded(kind == QLatin1String("too large") ? MaxPlaylistSize + 1 : MaxPlaylistSize);
        QCOMPARE(file.write(bytes), bytes.size());
    }

    PlaylistContents contents;
    {
        // The guard's scope covers readPlaylist alone, not the fixture setup above it.
        BlockGuard guard(20);
        contents = readPlaylist(path);
    }
    QCOMPARE(int(contents.status), status);
    QCOMPARE(contents.reason, reason);
    // On success the single entry "a.mp3" resolves beside day.m3u; the padding comment contributes
    // nothing. Every refusal must yield no entries at all.
    QCOMPARE(contents.entries, status == ReadResult::Read ? QStringList{dir.filePath(QStringLiteral("a.mp3"))}
                                                          : QStringList{});
}

void TestPlaylist::read_gbkFixtureWithChineseNames()
{
    // A playlist saved on Chinese Windows: GBK, CR LF, backslashes.
    const QString path = qEnvironmentVariable("CORVANE_TEST_DATA") + QStringLiteral("/gbk-windows.m3u");
    const PlaylistContents contents = readPlaylist(path);
    QVERIFY2(contents.ok(), qPrintable(path));
    const QString folder = QFileInfo(path).absolutePath();
    QCOMPARE(contents.entries, (QStringList{folder + QStringLiteral("/新闻/早间新闻.mp3"),
                                   folder + QStringLiteral("/军歌.wav")}));
}

void TestPlaylist::read_migratedGbkPlaylistFindsDriveFoldersIgnoringCase()
{
    // A playlist from the old PC: GBK, CR LF, drive paths, and names whose
    // letter case differs from the files copied over.
    QTemporaryDir data;
    QVERIFY(data.isValid());
    // The files are empty, and their letter case is as copied, which differs from the case the
    // playlist writes.
    for (const QString &name : {QStringLiteral("D/音乐/March.mid"), QStringLiteral("D/新闻/早间新闻.MP3"),
                                QStringLiteral("lists/本地.wav")}) {
        QVERIFY(QDir().mkpath(QFileInfo(data.filePath(name)).absolutePath()));
        QFile f(data.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString path = data.filePath(QStringLiteral("lists/今天.m3u"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // "march.MID" must find March.mid, and "本地.WAV" resolves beside the playlist to lists/本地.wav.
    // "没有.mp3" has no file, so it is kept as written under D/ and not dropped.
    file.write(gbk::encode(QStringLiteral("#EXTM3U\r\nD:\\音乐\\march.MID\r\nd:\\新闻\\早间新闻.mp3\r\n"
                                          "本地.WAV\r\nD:\\音乐\\没有.mp3\r\n")));
    file.close();

    // The second argument is the data folder for drive paths; without it the D: entries would have
    // nowhere to map.
    const PlaylistContents contents = readPlaylist(path, data.path());
    QVERIFY(contents.ok());
    QCOMPARE(contents.entries, (QStringList{data.filePath(QStringLiteral("D/音乐/March.mid")),
                                   data.filePath(QStringLiteral("D/新闻/早间新闻.MP3")),
                                   data.filePath(QStringLiteral("lists/本地.wav")),
                                   data.filePath(QStringLiteral("D/音乐/没有.mp3"))}));
}

void TestPlaylist::lines_numberedAsInTheFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("LF") << QByteArray("#EXTM3U\na.mp3\n\nb.mp3\n") << QList<int>{2, 4} << QStringList{"a.mp3", "b.mp3"};
    QTest::newRow("CR LF is one line end")
        << QByteArray("#EXTM3U\r\na.mp3\r\n\r\nb.mp3\r\n") << QList<int>{2, 4} << QStringList{"a.mp3", "b.mp3"};
    QTest::newRow("lone CR") << QByteArray("a.mp3\r\rb.mp3") << QList<int>{1, 3} << QStringList{"a.mp3", "b.mp3"};
    QTest::newRow("LF CR is two line ends") << QByteArray("a.mp3\n\rb.mp3") << QList<int>{1, 3} << QStringList{"a.mp3", "b.mp3"};
    // playlistLines only trims; drive letters and backslashes are not resolved at this stage.
    QTest::newRow("text kept as written, trimmed")
        << QByteArray("  D:\\音乐\\A.mp3 \n") << QList<int>{1} << QStringList{"D:\\音乐\\A.mp3"};
}

void TestPlaylist::lines_numberedAsInTheFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, numbers);
    QFETCH(QStringList, texts);
    QList<int> gotNumbers;
    QStringList gotTexts;
    for (const PlaylistLine &line : playlistLines(bytes)) {
        gotNumbers << line.number;
        gotTexts << line.text;
    }
    QCOMPARE(gotNumbers, numbers);
    QCOMPARE(gotTexts, texts);
}

void TestPlaylist::playlistName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isPlaylist");
    QTest::newRow("m3u") << QStringLiteral("a.m3u") << true;
    QTest::newRow("upper case M3U") << QStringLiteral("/x/A.M3U") << true;
    QTest::newRow("m3u8") << QStringLiteral("a.m3u8") << true;
    QTest::newRow("mp3") << QStringLiteral("a.mp3") << false;
    // Only the last suffix decides, so ".m3u.mp3" counts as an mp3.
    QTest::newRow("m3u inside the name") << QStringLiteral("a.m3u.mp3") << false;
    // A name with no suffix at all is not a playlist.
    QTest::newRow("placeholder") << QStringLiteral("未设定") << false;
}

void TestPlaylist::playlistName()
{
    QFETCH(QString, name);
    QFETCH(bool, isPlaylist);
    QCOMPARE(isPlaylistName(name), isPlaylist);
}

// The test class is declared in this .cpp with Q_OBJECT, so the generated moc file is included
// here to supply its meta-object code.
QTEST_GUILESS_MAIN(TestPlaylist)
#include "tst_playlist.moc"
