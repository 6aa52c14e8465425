// Which file the text of a field or playlist entry names, on a data folder
// laid out as a unit migrating from the old Windows PC would lay it out:
// drive folders, backslashes, names in another letter case, network paths
// and URLs.
#include "mediapath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;

// Lets QTest hold MediaLocation::Kind in a data column and QFETCH it back.
Q_DECLARE_METATYPE(MediaLocation::Kind)

namespace {

// Makes the parent folders, then a one-byte regular file; false at the first step that fails.
bool touch(const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

} // namespace

// All rows resolve against m_data, built once in initTestCase; tests needing another layout make
// temporary folders of their own.
class TestMediaPath : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void resolve_data();
    void resolve();
    void resolve_driveFolderLinkedElsewhere();
    void resolve_doesNotDependOnCurrentDirectory();
    void isMediaUrl_data();
    void isMediaUrl();
    void networkShare_data();
    void networkShare();

private:
    QTemporaryDir m_dir;
    QString m_data;
};

void TestMediaPath::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_data = m_dir.filePath(QStringLiteral("data"));
    // dup holds A.mp3 and a.mp3 side by side, which needs a case-sensitive file system; the drive
    // folder D is upper case and e lower case, and there is none for F.
    for (const char *name : {"起床号.MP3", "音乐/午休.mp3", "D/音乐/国歌.mp3", "D/Music/March.mid", "e/晚会.wav",
                             "lists/day.m3u", "abs/Song.wav", "dup/A.mp3", "dup/a.mp3", "dup/b.MP3"})
        QVERIFY(touch(m_data + u'/' + QString::fromUtf8(name)));
    QVERIFY(QDir(m_data).mkpath(QStringLiteral("D/空文件夹")));
}

void TestMediaPath::resolve_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("base");      // relative to the data folder
    QTest::addColumn<MediaLocation::Kind>("kind");
    QTest::addColumn<QString>("location");  // @DATA@ stands for the data folder
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("drive");
    QTest::addColumn<bool>("caseDiffers");

    using K = MediaLocation::Kind;
    // Bases are given relative to the data folder: "." is the data folder itself, lists the
    // playlist's folder.
    const QString data = QStringLiteral(".");
    const QString lists = QStringLiteral("lists");

    QTest::newRow("bare name, exact") << "音乐/午休.mp3" << data << K::LocalFile << "@DATA@/音乐/午休.mp3" << true << "" << false;
    QTest::newRow("bare name, extension in another case")
        << "起床号.mp3" << data << K::LocalFile << "@DATA@/起床号.MP3" << true << "" << true;
    QTest::newRow("relative path with backslashes")
        << "音乐\\午休.mp3" << data << K::LocalFile << "@DATA@/音乐/午休.mp3" << true << "" << false;
    QTest::newRow("surrounding blanks and a line break")
        << "  音乐\\午休.mp3\r\n" << data << K::LocalFile << "@DATA@/音乐/午休.mp3" << true << "" << false;
    QTest::newRow("drive path")
        << "D:\\音乐\\国歌.mp3" << data << K::LocalFile << "@DATA@/D/音乐/国歌.mp3" << true << "D" << false;
    QTest::newRow("drive letter in lower case")
        << "d:\\音乐\\国歌.mp3" << data << K::LocalFile << "@DATA@/D/音乐/国歌.mp3" << true << "D" << false;
    QTest::newRow("drive path with forward slashes")
        << "D:/音乐/国歌.mp3" << data << K::LocalFile << "@DATA@/D/音乐/国歌.mp3" << true << "D" << false;
    QTest::newRow("drive path, folder and name in another case")
        << "D:\\MUSIC\\march.MID" << data << K::LocalFile << "@DATA@/D/Music/March.mid" << true << "D" << true;
    QTest::newRow("drive folder made in lower case")
        << "E:\\晚会.wav" << data << K::LocalFile << "@DATA@/e/晚会.wav" << true << "E" << true;
    QTest::newRow("drive root is the drive folder")
        << "D:\\" << data << K::LocalFile << "@DATA@/D" << true << "D" << false;
    QTest::newRow("drive-relative name")
        << "D:音乐\\国歌.mp3" << data << K::LocalFile << "@DATA@/D/音乐/国歌.mp3" << true << "D" << false;
    QTest::newRow("dot-dot never climbs out of the drive folder")
        << "D:\\..\\..\\音乐\\午休.mp3" << data << K::LocalFile << "@DATA@/D/音乐/午休.mp3" << false << "D" << false;
    // The name is not matched in another case, so caseDiffers stays false and the spelling .MP3
    // stays.
    QTest::newRow("missing file on a drive keeps its spelling")
        << "D:\\音乐\\没有.MP3" << data << K::LocalFile << "@DATA@/D/音乐/没有.MP3" << false << "D" << false;
    QTest::newRow("missing drive folder")
        << "F:\\bugle\\起床号.mp3" << data << K::LocalFile << "@DATA@/F/bugle/起床号.mp3" << false << "F" << false;
    QTest::newRow("absolute path, exact")
        << "@DATA@/abs/Song.wav" << data << K::LocalFile << "@DATA@/abs/Song.wav" << true << "" << false;
    QTest::newRow("absolute path in another case")
        << "@DATA@/ABS/song.WAV" << data << K::LocalFile << "@DATA@/abs/Song.wav" << true << "" << true;
    QTest::newRow("exact name wins over one in another case")
        << "dup/a.mp3" << data << K::LocalFile << "@DATA@/dup/a.mp3" << true << "" << false;
    // Neither A.mp3 nor a.mp3 matches exactly; of the two, A.mp3 sorts first, since A comes before
    // a in code order, and b.MP3 does not match at all.
    QTest::newRow("several names in another case: the smallest")
        << "dup/A.MP3" << data << K::LocalFile << "@DATA@/dup/A.mp3" << true << "" << true;
    QTest::newRow("placeholder names no file")
        << "未设定" << data << K::LocalFile << "@DATA@/未设定" << false << "" << false;
    // day.M3U is looked for in lists and found as day.m3u, hence caseDiffers.
    QTest::newRow("relative entry counts from the playlist's folder")
        << "day.M3U" << lists << K::LocalFile << "@DATA@/lists/day.m3u" << true << "" << true;
    QTest::newRow("dot-dot from the playlist's folder")
        << "..\\音乐\\午休.mp3" << lists << K::LocalFile << "@DATA@/音乐/午休.mp3" << true << "" << false;
    QTest::newRow("drive path in a playlist counts from the data folder")
        << "D:\\音乐\\国歌.mp3" << lists << K::LocalFile << "@DATA@/D/音乐/国歌.mp3" << true << "D" << false;
    // The URL's folder DUP and name b.mp3 are found as dup/b.MP3, as for a local path.
    QTest::newRow("file URL becomes its path")
        << "file://@DATA@/DUP/b.mp3" << data << K::LocalFile << "@DATA@/dup/b.MP3" << true << "" << true;
    // URLs and network paths come back as written, trimmed, and are not looked for on disk, so
    // exists is false.
    QTest::newRow("http URL is handed on")
        << "http://radio.example/新闻.mp3" << data << K::Url << "http://radio.example/新闻.mp3" << false << "" << false;
    QTest::newRow("https URL, blanks trimmed")
        << " https://radio.example/a.mp3 " << data << K::Url << "https://radio.example/a.mp3" << false << "" << false;
    QTest::newRow("network path")
        << "\\\\server\\share\\新闻.mp3" << data << K::NetworkPath << "\\\\server\\share\\新闻.mp3" << false << "" << false;
    // Blank text gives an empty location of kind LocalFile, with no drive.
    QTest::newRow("empty text") << "  " << data << K::LocalFile << "" << false << "" << false;
}

void TestMediaPath::resolve()
{
    QFETCH(QString, text);
    QFETCH(QString, base);
    QFETCH(MediaLocation::Kind, kind);
    QFETCH(QString, location);
    QFETCH(bool, exists);
    QFETCH(QString, drive);
    QFETCH(bool, caseDiffers);
    // The token is replaced in the input and the expected location alike, so rows can give
    // absolute paths in the temporary folder.
    text.replace(QLatin1String("@DATA@"), m_data);
    location.replace(QLatin1String("@DATA@"), m_data);

    // The row's base is joined to the data folder; the data folder itself goes in as the third
    // argument.
    const MediaLocation found = resolveMediaPath(text, QDir(m_data).filePath(base), m_data);
    QCOMPARE(found.kind, kind);
    QCOMPARE(found.location, location);
    QCOMPARE(found.exists, exists);
    // A null drive becomes a null QString, which QCOMPARE treats as equal to the rows' empty
    // string.
    QCOMPARE(QString(found.drive.isNull() ? QString() : QString(found.drive)), drive);
    QCOMPARE(found.caseDiffers, caseDiffers);
}

// The drive folder G is a symbolic link to another temporary folder; a lower-case g: and a name in
// another case must still be found through it.
void TestMediaPath::resolve_driveFolderLinkedElsewhere()
{
    // The unit keeps the old D: drive's folders where they are and links D.
    QTemporaryDir elsewhere;
    QVERIFY(touch(elsewhere.filePath(QStringLiteral("广播/Morning.mp3"))));
    QTemporaryDir data;
    QVERIFY(QFile::link(elsewhere.path(), data.filePath(QStringLiteral("G"))));
    const MediaLocation found = resolveMediaPath(QStringLiteral("g:\\广播\\MORNING.mp3"), data.path());
    QVERIFY(found.exists);
    // The location keeps the link's path under the data folder, not the path of its target.
    QCOMPARE(found.location, data.filePath(QStringLiteral("G/广播/Morning.mp3")));
}

void TestMediaPath::resolve_doesNotDependOnCurrentDirectory()
{
    const QString before = QDir::currentPath();
    // The current folder does not hold the file, so only the given data folder can find it.
    QVERIFY(QDir::setCurrent(m_data + QStringLiteral("/音乐")));
    const MediaLocation found = resolveMediaPath(QStringLiteral("起床号.mp3"), m_data);
    // Restored before the check: a failing QCOMPARE returns at once and would leave the current
    // folder changed for the tests after.
    QDir::setCurrent(before);
    QCOMPARE(found.location, m_data + QStringLiteral("/起床号.MP3"));
}

void TestMediaPath::isMediaUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("url");
    QTest::newRow("http") << "http://a/b.mp3" << true;
    QTest::newRow("https") << "https://a/b.mp3" << true;
    QTest::newRow("rtsp") << "rtsp://a/b" << true;
    // Rows expect a scheme to start with an ASCII letter and go on with letters, digits, plus or
    // dot; a single letter before the colon counts as a drive, with or without slashes.
    QTest::newRow("scheme with plus and dot") << "svn+ssh.x://a" << true;
    QTest::newRow("drive path") << "C:\\a.mp3" << false;
    QTest::newRow("drive path with slashes") << "C://a.mp3" << false;
    QTest::newRow("relative name") << "a.mp3" << false;
    QTest::newRow("scheme starting with a digit") << "1x://a" << false;
    QTest::newRow("non-ASCII scheme") << "新闻://a" << false;
    QTest::newRow("network path") << "\\\\server\\share" << false;
}

void TestMediaPath::isMediaUrl()
{
    QFETCH(QString, text);
    QFETCH(bool, url);
    QCOMPARE(corvane::isMediaUrl(text), url);
}

void TestMediaPath::networkShare_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("share");
    // The share is the server and the first folder, with separators turned to forward slashes; a
    // server alone gives //server, and anything else an empty string.
    QTest::newRow("file on a share") << "\\\\server\\share\\新闻\\a.mp3" << "//server/share";
    QTest::newRow("mixed separators") << "\\\\server/music/a.mp3" << "//server/music";
    QTest::newRow("server only") << "\\\\server" << "//server";
    QTest::newRow("not a network path") << "D:\\a.mp3" << "";
}

void TestMediaPath::networkShare()
{
    QFETCH(QString, text);
    QFETCH(QString, share);
    QCOMPARE(corvane::networkShare(text), share);
}

QTEST_GUILESS_MAIN(TestMediaPath)
#include "tst_mediapath.moc"
