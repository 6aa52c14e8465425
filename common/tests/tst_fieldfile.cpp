/*
 * Tests the conversion of text to and from the small RTF field files, and how those files are
 * saved and loaded. The writer's output is pinned byte for byte against reference files and
 * against fixed escape tables. The reader is checked on hand-written plain text in UTF-8, UTF-16
 * and GBK, and every text in a table must survive both toRtf then parse and save then load. Size
 * checks fix the boundary at exactly FieldFile::MaxSize bytes. The save tests break the file
 * system on purpose, through a missing or read-only folder or a lowered file size limit, and check
 * that the old file and the folder stay as they were.
 */
#include "fieldfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QStringEncoder>
#include <QTest>

#include "optionaltostring.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvane;

namespace {

// Fixtures live in the folder named by CORVANE_TEST_DATA; when the variable is unset, the empty
// path makes QDir use the working directory.
QString dataPath(const QString &name)
{
    return QDir(qEnvironmentVariable("CORVANE_TEST_DATA")).filePath(name);
}

// Returns an empty array when the file cannot be opened, so callers that need a fixture check for
// emptiness.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// True only when the file opened and every byte was written.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The escaped text on line 3, between the body start and the final line.
QByteArray bodyOf(const QByteArray &document)
{
    const QByteArray start = "\\pard\\plain\\f2\\fs18 ";
    const QByteArray end = "\r\n\\par }\r\n";
    const qsizetype from = document.indexOf(start);
    // A document without the body marker or the final line gives a marker string instead of a
    // body, so the comparison fails and shows that text.
    if (from < 0 || !document.endsWith(end))
        return "<no body>";
    // For toRtf("06:30:00") the slice runs from just after the marker up to the final "\r\n\par
    // }\r\n", giving "06:30:00".
    const qsizetype begin = from + start.size();
    return document.mid(begin, document.size() - end.size() - begin);
}

// The files of a folder, to show that a failed save leaves no temporary
// file behind.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Lowers the process's file size limit so that writes beyond it fail, the
// way a full disk makes a save stop half way. Restores it when done.
class FileSizeLimit
{
public:
    // The old limit is kept and SIGXFSZ is ignored first: with the signal at its default, a write
    // past the limit would end the whole test process instead of failing with an error. Only the
    // soft limit changes, and active() tells whether setrlimit took effect.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Puts back both the limit and the signal handler, so later tests write without a cap.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool active() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

// Exit codes of the child in saveAsUnprivilegedUser, also returned directly when no child is
// needed.
enum class SaveResult {
    Saved = 0,
    Failed = 1,
    NoUser = 2,
    Crashed = 3,
};

// Saves as a user without privileges: root writes into read-only folders.
// As root the save runs in a child process that gives up its rights first.
int saveAsUnprivilegedUser(const QString &path, const QString &text)
{
    // Without root rights the folder permissions already bind, so the save runs in this process.
    if (geteuid() != 0)
        return int(FieldFile::save(path, text) ? SaveResult::Saved : SaveResult::Failed);
    const pid_t pid = fork();
    if (pid < 0)
        return int(SaveResult::Crashed);
    if (pid == 0) {
        // The id the code names nobody, used for both group and user.
        constexpr uid_t nobody = 65534;
        // The group is set first, because once the user id is given up the process may no longer
        // change its group.
        if (setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(int(SaveResult::NoUser));
        // _exit ends the child without running the exit handlers and destructors copied from the
        // parent.
        _exit(int(FieldFile::save(path, text) ? SaveResult::Saved : SaveResult::Failed));
    }
    int status = 0;
    // A failed wait or a child killed by a signal counts as Crashed, so the caller never mistakes
    // it for a clean Failed.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return int(SaveResult::Crashed);
    return WEXITSTATUS(status);
}

} // namespace

class TestFieldFile : public QObject
{
    Q_OBJECT
private slots:
    // Each row pairs a text with a reference file whose exact bytes toRtf must produce.
    void toRtf_matchesReferenceDocument_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fixture");
        QTest::newRow("placeholder") << QStringLiteral("未设定") << "writer_placeholder.time";
        QTest::newRow("directory with backslash") << QStringLiteral("C:\\news") << "writer_news.time";
    }
    void toRtf_matchesReferenceDocument()
    {
        QFETCH(QString, text);
        QFETCH(QString, fixture);
        const QByteArray expected = readBytes(dataPath(fixture));
        // An empty read means the fixture is missing, which would otherwise show up as a puzzling
        // mismatch.
        QVERIFY2(!expected.isEmpty(), qPrintable(fixture));
        QCOMPARE(FieldFile::toRtf(text), expected);
    }

    void toRtf_isFourLinesWithCrLf()
    {
        const QByteArray document = FieldFile::toRtf(QStringLiteral("06:30:00"));
        // Equal counts of "\r\n" and of '\n' mean every line end is CRLF and none is a bare LF.
        QCOMPARE(document.count("\r\n"), 4);
        QCOMPARE(document.count('\n'), 4);
        QVERIFY(document.startsWith("{\\rtf1\\ansi\\ansicpg936\\deff0\\deftab720{\\fonttbl"));
        QVERIFY(document.endsWith("\\pard\\plain\\f2\\fs18 06:30:00\r\n\\par }\r\n"));
    }

    void toRtf_escapesText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("printable ascii stands") << "06:30:00 a~Z" << QByteArray("06:30:00 a~Z");
        QTest::newRow("braces and backslash")
            << "\\{x}" << QByteArray("\\\\\\{x\\}");
        QTest::newRow("gbk bytes lowercase")
            << QStringLiteral("音乐") << QByteArray("\\'d2\\'f4\\'c0\\'d6");
        QTest::newRow("control character as hex") << "a\tb" << QByteArray("a\\'09b");
        QTest::newRow("delete as hex") << "\x7f" << QByteArray("\\'7f");
        QTest::newRow("hangul as unicode escape")
            << QStringLiteral("한") << QByteArray("\\u-10916?");
        // An emoji outside the BMP is written as its two surrogate units, one escape each.
        QTest::newRow("emoji as surrogate pair")
            << QStringLiteral("😀") << QByteArray("\\u-10179?\\u-8704?");
        QTest::newRow("low code point as unicode escape")
            << QStringLiteral("\u0100") << QByteArray("\\u256?");
    }
    void toRtf_escapesText()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, body);
        QCOMPARE(bodyOf(FieldFile::toRtf(text)), body);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("placeholder") << QStringLiteral("未设定");
        QTest::newRow("empty") << QString();
        QTest::newRow("time") << "06:30:00";
        QTest::newRow("single blank") << " ";
        QTest::newRow("chinese path with backslashes and braces")
            << QStringLiteral("D:\\音乐\\{早操}\\起床号}{.mp3");
        QTest::newRow("unc path") << QStringLiteral("\\\\服务器\\共享\\新闻 1.wav");
        QTest::newRow("text that looks like rtf") << "\\par \\'ce {\\*\\x} \\u20320?";
        QTest::newRow("emoji") << QStringLiteral("😀");
        QTest::newRow("emoji then question mark and digit") << QStringLiteral("😀?5😀");
        QTest::newRow("hangul path") << QStringLiteral("C:\\한국\\노래.mp3");
        QTest::newRow("mixed scripts") << QStringLiteral("新闻 Ünïcödé Ελλάδα 日本語 한글 🎺");
        QTest::newRow("euro and middle dot") << QStringLiteral("€·");
        QTest::newRow("no-break space") << QStringLiteral("a\u00a0b");
        QTest::newRow("line ends inside") << "a\r\nb\nc";
        QTest::newRow("trailing line end") << "a\r\n";
        QTest::newRow("control characters") << QString::fromLatin1("\x01\t\x1f", 3);
        QTest::newRow("private use area") << QStringLiteral("\ue000\uf8f5");
        QTest::newRow("ideographic space") << QStringLiteral("设置时间　24小时制");
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        // Three checks: the in-memory conversion, the save and load through a real file, and the
        // saved bytes being exactly what toRtf gives, so save adds nothing of its own.
        QCOMPARE(FieldFile::parse(FieldFile::toRtf(text)), std::optional<QString>(text));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("timer45_2.time"));
        QVERIFY(FieldFile::save(path, text));
        QCOMPARE(FieldFile::load(path), std::optional<QString>(text));
        QCOMPARE(readBytes(path), FieldFile::toRtf(text));
    }

    void roundTrip_everyGbkCharacter()
    {
        // Every two-byte code of GBK in one run of escapes: the reader keeps
        // in step (one character per code), and the writer gives each
        // character back in a form that reads the same.
        QByteArray document = "{\\rtf1\\ansi\\ansicpg936 ";
        // Leads 0x81 to 0xfe and trails 0x40 to 0xfe without 0x7f give 126 × 190 = 23940 codes.
        int codes = 0;
        for (int lead = 0x81; lead <= 0xfe; ++lead) {
            for (int trail = 0x40; trail <= 0xfe; ++trail) {
                if (trail == 0x7f)
                    continue;
                document += "\\'" + QByteArray::number(lead, 16) + "\\'"
                            + QByteArray::number(trail, 16);
                ++codes;
            }
        }
        document += "}";
        const std::optional<QString> text = FieldFile::parse(document);
        QVERIFY(text.has_value());
        // One QChar per code shows that no escape was merged with, or split from, its neighbour.
        QCOMPARE(text->size(), codes);
        QCOMPARE(FieldFile::parse(FieldFile::toRtf(*text)), text);
    }

    void parse_handWrittenFile_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("text");
        QTest::newRow("utf-8 with lf") << "password_utf8.dat" << QStringLiteral("口令abc");
        QTest::newRow("utf-8 bom with crlf") << "password_utf8_bom.dat" << QStringLiteral("口令abc");
        QTest::newRow("gbk with crlf") << "password_gbk.dat" << QStringLiteral("口令abc");
        // Of the two line ends at the end of the fixture, only the last is removed.
        QTest::newRow("only one line end removed") << "password_two_line_ends.dat" << "abc\r\n";
        QTest::newRow("empty file") << "password_empty.dat" << QString();
        // An RTF document with an empty body gives an empty string, not a failure.
        QTest::newRow("rtf with empty body") << "password_empty_body.time" << QString();
    }
    void parse_handWrittenFile()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, text);
        QFile file(dataPath(fixture));
        QVERIFY2(file.exists(), qPrintable(fixture));
        QCOMPARE(FieldFile::load(file.fileName()), std::optional<QString>(text));
    }

    void parse_plainText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // Text without an RTF header is taken as it stands, with only a final LF or CRLF dropped,
        // so a lone CR stays. RTF must also start at the very first byte.
        QTest::newRow("ascii without line end") << QByteArray("secret") << "secret";
        QTest::newRow("lone cr kept") << QByteArray("secret\r") << "secret\r";
        QTest::newRow("leading blank is not rtf") << QByteArray(" {\\rtf1 x}") << " {\\rtf1 x}";
        QTest::newRow("utf-16le bom")
            << QByteArray::fromHex("fffe" "e353e44e" "6100" "0d000a00") << QStringLiteral("口令a");
        QTest::newRow("utf-16be bom")
            << QByteArray::fromHex("feff" "53e34ee4" "0061" "000a") << QStringLiteral("口令a");
        // Unpaired surrogates each become U+FFFD, while the valid pair at the end stays one emoji.
        QTest::newRow("utf-16 lone surrogates replaced")
            << QByteArray::fromHex("feff" "d83d" "0061" "de00" "d83dde00")
            << QStringLiteral("\ufffda\ufffd😀");
        // A trailing odd byte becomes one U+FFFD.
        QTest::newRow("utf-16 odd byte count")
            << QByteArray::fromHex("fffe" "6100" "62") << QStringLiteral("a\ufffd");
        QTest::newRow("bom only") << QByteArray("\xef\xbb\xbf") << QString();
        // These bytes are not valid UTF-8, so the reader falls back to GBK and still drops the
        // final LF.
        QTest::newRow("invalid utf-8 read as gbk")
            << QByteArray("\xce\xb4\xc9\xe8\xb6\xa8\n") << QStringLiteral("未设定");
    }
    void parse_plainText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(FieldFile::parse(bytes), std::optional<QString>(text));
    }

    // An editor's "save as Unicode" puts a byte order mark in front of the
    // RTF: it still reads as RTF, not as its source text.
    void parse_rtfBehindByteOrderMark_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QByteArray utf8Bom("\xef\xbb\xbf");
        const QString written = QStringLiteral("D:\\新闻\\{早间}.mp3");
        const QByteArray document = FieldFile::toRtf(written);
        // Turns each byte into one character and encodes the result as UTF-16 with a byte order
        // mark, as an editor saving the RTF source as Unicode would.
        auto utf16 = [](const QByteArray &ascii, QStringConverter::Encoding encoding) {
            QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
            return QByteArray(encoder.encode(QString::fromLatin1(ascii)));
        };
        QTest::newRow("utf-8 bom, written by corvane") << utf8Bom + document << written;
        QTest::newRow("utf-16le bom, written by corvane") << utf16(document, QStringConverter::Utf16LE) << written;
        QTest::newRow("utf-16be bom, written by corvane") << utf16(document, QStringConverter::Utf16BE) << written;
        // A word processor's Enter after the time: one more paragraph.
        const QByteArray typed("{\\rtf1\\ansi\\ansicpg936 {\\fonttbl{\\f0 SimSun;}}\\f0 06:30:00\\par\r\n\\par }");
        // Of the two \par, only the one between the time and the last paragraph shows as CRLF; the
        // one before the closing brace adds nothing.
        QTest::newRow("utf-8 bom, time and paragraph end") << utf8Bom + typed << QStringLiteral("06:30:00\r\n");
        QTest::newRow("utf-16le bom, time and paragraph end")
            << utf16(typed, QStringConverter::Utf16LE) << QStringLiteral("06:30:00\r\n");
        // Raw GBK text that the editor read as Chinese and stored as Unicode.
        QStringEncoder toUtf8(QStringConverter::Utf8);
        QStringEncoder toUtf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        const QString rawChinese = QStringLiteral("{\\rtf1\\ansi\\ansicpg936 \\f2 未设定\\par }");
        // Characters stored directly in the body, not escaped, are read as they stand once the
        // mark has set the encoding.
        QTest::newRow("utf-8 bom, raw Chinese") << utf8Bom + QByteArray(toUtf8.encode(rawChinese))
                                                 << QStringLiteral("未设定");
        QTest::newRow("utf-16 bom, raw Chinese and a character GBK lacks")
            << QByteArray(toUtf16.encode(QStringLiteral("{\\rtf1 😀未设定}"))) << QStringLiteral("😀未设定");
        // Behind the mark, text that only looks like RTF further on is text.
        QTest::newRow("utf-8 bom, text mentioning rtf") << utf8Bom + QByteArray("a {\\rtf1 b}")
                                                         << QStringLiteral("a {\\rtf1 b}");
    }
    void parse_rtfBehindByteOrderMark()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(FieldFile::parse(bytes), std::optional<QString>(text));
    }

    void read_fromBuffer()
    {
        QByteArray document = FieldFile::toRtf(QStringLiteral("新闻"));
        // read takes any QIODevice, here a QBuffer over the document, and gives a value only once
        // the device is open.
        QBuffer buffer(&document);
        QVERIFY(!FieldFile::read(buffer).has_value()); // not open
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QCOMPARE(FieldFile::read(buffer), std::optional<QString>(QStringLiteral("新闻")));
    }

    void load_failsWithoutFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A missing file, a missing folder and a folder in place of the file each give no value,
        // not an empty string.
        QVERIFY(!FieldFile::load(dir.filePath("missing.time")).has_value());
        QVERIFY(!FieldFile::load(dir.filePath("no/such/folder.time")).has_value());
        QVERIFY(!FieldFile::load(dir.path()).has_value());
    }

    void sizeLimit_data()
    {
        QTest::addColumn<bool>("rtf");
        QTest::newRow("plain text") << false;
        QTest::newRow("rtf") << true;
    }
    void sizeLimit()
    {
        QFETCH(bool, rtf);
        // A document of exactly MaxSize bytes loads; one byte more does not.
        QByteArray atLimit;
        // The RTF case pads the body with 'x' just before the closing line, so the document grows
        // while staying well-formed. Its loaded text is the padding alone: MaxSize minus the size
        // of the empty document.
        if (rtf) {
            atLimit = FieldFile::toRtf(QString());
            atLimit.insert(atLimit.indexOf("\r\n\\par }"),
                           QByteArray(FieldFile::MaxSize - atLimit.size(), 'x'));
        } else {
            atLimit = QByteArray(FieldFile::MaxSize, 'x');
        }
        QCOMPARE(atLimit.size(), FieldFile::MaxSize);
        QByteArray overLimit = atLimit;
        // The plain case grows by one leading 'x' and the RTF case by one more 'x' in the body, so
        // both end exactly one byte over.
        overLimit.prepend(rtf ? QByteArray() : QByteArray("x"));
        if (rtf)
            overLimit.insert(overLimit.indexOf("\r\n\\par }"), 'x');
        QCOMPARE(overLimit.size(), FieldFile::MaxSize + 1);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString atPath = dir.filePath("at.time");
        const QString overPath = dir.filePath("over.time");
        QVERIFY(writeBytes(atPath, atLimit));
        QVERIFY(writeBytes(overPath, overLimit));

        const std::optional<QString> loaded = FieldFile::load(atPath);
        QVERIFY(loaded.has_value());
        QCOMPARE(loaded->size(), rtf ? FieldFile::MaxSize - FieldFile::toRtf(QString()).size()
                                     : FieldFile::MaxSize);
        // load, parse and read must all refuse the over-limit bytes, so the limit holds at each
        // entry point.
        QVERIFY(!FieldFile::load(overPath).has_value());
        QVERIFY(!FieldFile::parse(overLimit).has_value());
        QBuffer buffer(&overLimit);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QVERIFY(!FieldFile::read(buffer).has_value());
    }

    void save_refusesTextItCouldNotLoadAgain()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("timer0_1.time");
        QVERIFY(FieldFile::save(path, QStringLiteral("06:30:00")));
        // Each of these characters takes eight bytes in the document.
        const QString huge(FieldFile::MaxSize / 8 + 1, QChar(u'音'));
        QVERIFY(!FieldFile::save(path, huge));
        // The refused save leaves the earlier file readable and no temporary file beside it.
        QCOMPARE(FieldFile::load(path), std::optional<QString>(QStringLiteral("06:30:00")));
        QCOMPARE(entries(dir.path()), QStringList{"timer0_1.time"});
    }

    void save_replacesExistingFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("timer3_4.time");
        // The 5000-byte old file is far longer than the new document, so any leftover tail from an
        // in-place write would show in the comparison.
        QVERIFY(writeBytes(path, QByteArray(5000, 'z')));
        QVERIFY(FieldFile::save(path, QStringLiteral("07:00:00")));
        QCOMPARE(readBytes(path), FieldFile::toRtf(QStringLiteral("07:00:00")));
        QCOMPARE(entries(dir.path()), QStringList{"timer3_4.time"});
    }

    void save_intoMissingFolder_fails()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // save creates no folders on the way, so the missing folder stays missing.
        QVERIFY(!FieldFile::save(dir.filePath("setup/timer0_2.time"), QStringLiteral("x")));
        QVERIFY(!QFileInfo::exists(dir.filePath("setup")));
        // A folder in the path that is a file.
        QVERIFY(writeBytes(dir.filePath("setup"), "not a folder"));
        QVERIFY(!FieldFile::save(dir.filePath("setup/timer0_2.time"), QStringLiteral("x")));
        // The file standing where the folder should be keeps its content.
        QCOMPARE(readBytes(dir.filePath("setup")), QByteArray("not a folder"));
    }

    void save_intoReadOnlyFolder_leavesOldFile()
    {
        // The folder is read-only for the saving user while the file itself
        // is writable: a save that rewrote the file in place would go
        // through, an atomic one cannot create its temporary file and fails.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("timer0_2.time");
        QVERIFY(FieldFile::save(path, QStringLiteral("06:30:00")));
        const QByteArray before = readBytes(path);
        // Everyone may write the file, so only the folder's missing write bit can stop the save.
        const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                         | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        QVERIFY(QFile::setPermissions(path, all));
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                      | QFile::ExeGroup | QFile::ReadOther
                                                      | QFile::ExeOther));
        const int result = saveAsUnprivilegedUser(path, QStringLiteral("07:45:00"));
        // The owner's write right comes back before any check: a failing QCOMPARE returns at once,
        // and QTemporaryDir could not delete the folder otherwise.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // As root this also needs the child to drop its rights; NoUser or Crashed would fail here.
        QCOMPARE(result, int(SaveResult::Failed));
        QCOMPARE(readBytes(path), before);
        QCOMPARE(entries(dir.path()), QStringList{"timer0_2.time"});
    }

    void save_cutShort_leavesOldFile()
    {
        // The write stops half way, as on a full disk: the old file must stay
        // whole and no temporary file may be left behind. Works as root too.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("timer45_7.time");
        const QString oldText = QStringLiteral("D:\\音乐\\进行曲.mp3");
        QVERIFY(FieldFile::save(path, oldText));
        const QByteArray before = readBytes(path);

        const QString newText(20000, QChar(u'新'));
        bool saved = true;
        {
            // The cap is 1000 bytes above the old file, while the 20000 GBK characters of the new
            // text take eight bytes each, so the write stops long before its end.
            FileSizeLimit limit(before.size() + 1000);
            QVERIFY(limit.active());
            // The block ends the limit before the checks, so reading back and the later save run
            // without a cap.
            saved = FieldFile::save(path, newText).ok();
        }
        QVERIFY(!saved);
        QCOMPARE(readBytes(path), before);
        QCOMPARE(FieldFile::load(path), std::optional<QString>(oldText));
        QCOMPARE(entries(dir.path()), QStringList{"timer45_7.time"});

        // Without the limit the same save goes through.
        QVERIFY(FieldFile::save(path, newText));
        QCOMPARE(FieldFile::load(path), std::optional<QString>(newText));
    }
};

QTEST_GUILESS_MAIN(TestFieldFile)
#include "tst_fieldfile.moc"
