// inspectMediaFile over real files: sounds made by sox, lame and the MIDI
// writer, and the stand-in bugle calls, are playable (a false alarm would
// show in red in front of the duty room); what is missing, not a regular
// file, empty, text or another kind of file under a sound's name is not.
#include "mediafile.h"

#include "blockguard.h"
#include "mediafixtures.h"
#include "tonefile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::testsupport;

namespace {

// True only when the file opened and every byte went in, so a short write fails the row rather
// than leaving a truncated file to inspect.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// One temporary folder serves every row; each row makes its own file there, and tone.wav from
// initTestCase is the source for the MP3 and copy rows.
class TestMediaFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void realSounds_arePlayable_data();
    void realSounds_arePlayable();
    void standInCalls_arePlayable();
    void notASound_isNamed_data();
    void notASound_isNamed();

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

void TestMediaFile::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(writeToneWav(path("tone.wav"), {{700, 300}}));
}

void TestMediaFile::realSounds_arePlayable_data()
{
    QTest::addColumn<QString>("name");
    // sox arguments after "-n" that make it; empty: made otherwise.
    QTest::addColumn<QStringList>("sox");

    // Rows with an empty sox list are made by their own branch in realSounds_arePlayable.
    QTest::newRow("16-bit WAV") << "tone.wav" << QStringList{};
    QTest::newRow("MP3 from lame") << "tone.mp3" << QStringList{};
    QTest::newRow("MIDI") << "note.mid" << QStringList{};
    QTest::newRow("u-law WAV") << "ulaw.wav" << QStringList{"-e", "u-law", "-r", "8000"};
    QTest::newRow("8-bit mono WAV") << "u8.wav" << QStringList{"-b", "8", "-c", "1"};
    QTest::newRow("IMA ADPCM WAV") << "adpcm.wav" << QStringList{"-e", "ima-adpcm", "-c", "1"};
    QTest::newRow("FLAC") << "tone.flac" << QStringList{"-b", "16"};
    QTest::newRow("Ogg Vorbis") << "tone.ogg" << QStringList{"-C", "3"};
    QTest::newRow("AIFF") << "tone.aiff" << QStringList{"-b", "16"};
    QTest::newRow("AU") << "tone.au" << QStringList{"-b", "16"};
    // Content, not the extension, must decide: a WAV copied under an .mp3 name stays playable.
    QTest::newRow("WAV named .mp3") << "wave.mp3" << QStringList{};
    // 8192 zero bytes and three others under a name with no sound extension; inspectMediaFile must
    // not call it unplayable.
    QTest::newRow("a kind the player may know, under another name") << "data.bin" << QStringList{};
}

void TestMediaFile::realSounds_arePlayable()
{
    QFETCH(QString, name);
    QFETCH(QStringList, sox);
    QString error;
    // Each kind is made the way its row names: the MP3 encoded from tone.wav, the MIDI written
    // directly, wave.mp3 copied, data.bin written raw; tone.wav already exists and everything else
    // goes through sox.
    if (name == QLatin1String("tone.mp3")) {
        QVERIFY2(encodeMp3(path("tone.wav"), path(name), &error), qPrintable(error));
    } else if (name == QLatin1String("note.mid")) {
        QVERIFY(writeMidiNote(path(name), 69, 56, 300));
    } else if (name == QLatin1String("wave.mp3")) {
        QVERIFY(QFile::copy(path("tone.wav"), path(name)));
    } else if (name == QLatin1String("data.bin")) {
        QVERIFY(writeBytes(path(name), QByteArray(8192, '\0') + QByteArray("\x01\x02\x03", 3)));
    } else if (name != QLatin1String("tone.wav")) {
        // For the u-law row the arguments read -n -e u-law -r 8000 <folder>/ulaw.wav synth 0.3
        // sine 700: 0.3 s of a 700 Hz sine from no input file.
        QStringList args{"-n"};
        args << sox << path(name) << "synth" << "0.3" << "sine" << "700";
        QVERIFY2(runSox(args, &error), qPrintable(error));
    }
    const MediaFileState state = inspectMediaFile(path(name));
    QVERIFY2(state.playable(), qPrintable(state.reason));
}

void TestMediaFile::standInCalls_arePlayable()
{
    // With the variable unset this becomes /data/sounds from the root.
    const QString sounds = qEnvironmentVariable("CORVANE_SOURCE_DIR") + QStringLiteral("/data/sounds");
    QDirIterator it(sounds, {QStringLiteral("*.mp3")}, QDir::Files);
    int count = 0;
    while (it.hasNext()) {
        const QString file = it.next();
        const MediaFileState state = inspectMediaFile(file);
        QVERIFY2(state.playable(), qPrintable(file + u' ' + state.reason));
        ++count;
    }
    // Without this count an empty or wrong folder would pass, since the loop then checks nothing.
    QCOMPARE(count, 8);
}

void TestMediaFile::notASound_isNamed_data()
{
    QTest::addColumn<QString>("name");
    // Any other value becomes the file's bytes, and an empty array a zero-length file.
    QTest::addColumn<QByteArray>("bytes"); // "<FIFO>", "<DIR>", "<MISSING>", "<DANGLING>"
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing") << "gone.mp3" << QByteArray("<MISSING>") << int(MediaFileState::Missing)
                             << "no such file or directory";
    QTest::newRow("FIFO, never opened") << "fifo.mp3" << QByteArray("<FIFO>") << int(MediaFileState::NotRegularFile)
                                        << "a FIFO (named pipe)";
    QTest::newRow("folder") << "folder.mp3" << QByteArray("<DIR>") << int(MediaFileState::NotRegularFile)
                            << "a folder";
    QTest::newRow("link to nothing") << "dangling.mp3" << QByteArray("<DANGLING>")
                                     << int(MediaFileState::NotRegularFile)
                                     << "a symbolic link to a file that does not exist";
    QTest::newRow("empty") << "empty.wav" << QByteArray() << int(MediaFileState::Undecodable) << "it is empty";
    QTest::newRow("text named .mp3") << "readme.mp3" << QByteArray("This is not a sound.\r\n")
                                     << int(MediaFileState::Undecodable) << "it starts like text, not like a sound";
    // A non-ASCII name and UTF-8 content must still be recognised as text.
    QTest::newRow("Chinese text named .wav") << "说明.wav" << QByteArray("这不是声音\n")
                                             << int(MediaFileState::Undecodable)
                                             << "it starts like text, not like a sound";
    // The length is given because the bytes hold zeros; built from a plain C string they would end
    // at the first zero.
    QTest::newRow("zip named .mp3") << "archive.mp3" << QByteArray("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10)
                                    << int(MediaFileState::Undecodable)
                                    << "it starts like no sound that is played (MP3 or another)";
    QTest::newRow("text under an unknown name") << "notes.dat" << QByteArray("hello\n")
                                                << int(MediaFileState::Undecodable)
                                                << "it starts like text, not like a sound";
}

void TestMediaFile::notASound_isNamed()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QString, reason);

    const QString file = path(name);
    // mkfifo and symlink take native bytes, not a QString.
    const QByteArray native = QFile::encodeName(file);
    if (bytes == "<FIFO>")
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    else if (bytes == "<DIR>")
        QVERIFY(QDir().mkpath(file));
    else if (bytes == "<DANGLING>")
        QCOMPARE(::symlink("nowhere.mp3", native.constData()), 0);
    else if (bytes != "<MISSING>")
        QVERIFY(writeBytes(file, bytes));

    const BlockGuard guard(20);
    const MediaFileState state = inspectMediaFile(file);
    // Status is compared as int, the type the column holds.
    QCOMPARE(int(state.status), status);
    QCOMPARE(state.reason, reason);
}

QTEST_GUILESS_MAIN(TestMediaFile)
#include "tst_mediafile.moc"
