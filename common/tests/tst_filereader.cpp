// Reading a small file never blocks and reads only regular files: a FIFO
// in place of a field file once kept corvane on its splash for ever.
#include "fieldfile.h"
#include "filereader.h"

#include "blockguard.h"
#include "filepermissions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;
using corvane::testsupport::BlockGuard;
using corvane::testsupport::FilePermissionsOfNobody;

namespace {

// True only if the open, the full write and the flush all succeed, so a failed write of buffered
// data shows here rather than passing unseen when the file closes.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

bool makeFifo(const QString &path)
{
    // mkfifo returns 0 on success; mode 0644 lets the owner write and everyone read.
    return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

// Holds a FIFO open for writing (and so for reading too, without waiting):
// a reader that did open it would then wait for data for ever.
class FifoWriter
{
public:
    // O_RDWR keeps the open from waiting for a reader and O_NONBLOCK keeps later calls from
    // waiting; m_fd stays negative when the open fails.
    explicit FifoWriter(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ~FifoWriter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The test checks this before relying on the FIFO being held open.
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd;
};

} // namespace

class tst_FileReader : public QObject
{
    Q_OBJECT
private slots:
    void readSmallFile_byKind_data();
    void readSmallFile_byKind();
    void fieldFile_examine_data();
    void fieldFile_examine();
};

void tst_FileReader::readSmallFile_byKind_data()
{
    // Each row names a kind of path, the expected status and the reason text, which stays empty
    // unless the read fails.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::newRow("regular file") << "file" << int(ReadResult::Read) << QString();
    QTest::newRow("link to a regular file") << "link to file" << int(ReadResult::Read) << QString();
    // A missing file, a missing folder and a regular file used as a folder all count as Missing,
    // not Failed.
    QTest::newRow("missing") << "missing" << int(ReadResult::Missing) << QString();
    QTest::newRow("missing folder") << "missing folder" << int(ReadResult::Missing) << QString();
    QTest::newRow("file in place of a folder") << "file as folder" << int(ReadResult::Missing) << QString();
    // A FIFO fails whether or not a writer holds it open, and whether it is reached directly or
    // through a link.
    QTest::newRow("FIFO") << "fifo" << int(ReadResult::Failed) << "not a regular file but a FIFO (named pipe)";
    QTest::newRow("FIFO held open by a writer")
        << "fifo with writer" << int(ReadResult::Failed) << "not a regular file but a FIFO (named pipe)";
    QTest::newRow("link to a FIFO") << "link to fifo" << int(ReadResult::Failed) << "not a regular file but a FIFO (named pipe)";
    QTest::newRow("folder") << "folder" << int(ReadResult::Failed) << "not a regular file but a folder";
    // Through a link the reason names the kind at its end, here a character device whose reads
    // never reach an end of file.
    QTest::newRow("link to an endless device")
        << "link to zero" << int(ReadResult::Failed) << "not a regular file but a character device";
    QTest::newRow("link to nothing") << "dangling link" << int(ReadResult::Failed)
                                     << "a symbolic link to a file that does not exist";
    // 65 bytes against the limit of 64 passed to readSmallFile below: one byte over.
    QTest::newRow("too large") << "large" << int(ReadResult::Failed) << "larger than 64 bytes";
    QTest::newRow("permission denied") << "unreadable" << int(ReadResult::Failed) << "permission denied";
}

void tst_FileReader::readSmallFile_byKind()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("timer0_1.time"));
    // other is the target of each link kind, so path itself is the link.
    const QString other = dir.filePath(QStringLiteral("other"));
    const QByteArray content("06:30:00");
    std::unique_ptr<FifoWriter> writer;
    // Only the two folder kinds read a path below setup; every other kind reads path.
    QString readPath = path;
    if (kind == QLatin1String("file")) {
        QVERIFY(writeBytes(path, content));
    } else if (kind == QLatin1String("link to file")) {
        QVERIFY(writeBytes(other, content) && QFile::link(other, path));
    } else if (kind == QLatin1String("missing folder")) {
        readPath = dir.filePath(QStringLiteral("setup/timer0_1.time"));
    } else if (kind == QLatin1String("file as folder")) {
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("setup")), content));
        readPath = dir.filePath(QStringLiteral("setup/timer0_1.time"));
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(makeFifo(path));
    } else if (kind == QLatin1String("fifo with writer")) {
        QVERIFY(makeFifo(path));
        writer = std::make_unique<FifoWriter>(path);
        QVERIFY(writer->isOpen());
    } else if (kind == QLatin1String("link to fifo")) {
        QVERIFY(makeFifo(other) && QFile::link(other, path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("link to zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("dangling link")) {
        QVERIFY(QFile::link(other, path));
    } else if (kind == QLatin1String("large")) {
        QVERIFY(writeBytes(path, QByteArray(65, 'x')));
    } else if (kind == QLatin1String("unreadable")) {
        QVERIFY(writeBytes(path, content));
        // The owner may only write the file, and the folder lets the group and others pass through
        // but not list or change it.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                                      | QFileDevice::ExeOther));
    }

    // The guard and, for the unreadable kind alone, the FilePermissionsOfNobody object live only
    // for the read and end before the checks.
    ReadResult result;
    {
        BlockGuard guard(20);
        std::optional<FilePermissionsOfNobody> nobody;
        if (kind == QLatin1String("unreadable"))
            nobody.emplace();
        result = readSmallFile(readPath, 64);
    }
    QCOMPARE(int(result.status), status);
    QCOMPARE(result.reason, reason);
    // tooLarge is set only for the large kind, and bytes stay empty for every status but Read.
    QCOMPARE(result.tooLarge, kind == QLatin1String("large"));
    QCOMPARE(result.bytes, status == ReadResult::Read ? content : QByteArray());
}

void tst_FileReader::fieldFile_examine_data()
{
    // The rows follow the reader's kinds as seen through FieldFile::examine, which adds an
    // Unreadable case for bytes that read but do not parse.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::newRow("field file") << "file" << int(FieldFile::LoadResult::Loaded) << QString();
    QTest::newRow("missing") << "missing" << int(FieldFile::LoadResult::Missing) << QString();
    QTest::newRow("cut short") << "cut" << int(FieldFile::LoadResult::Unreadable)
                               << "not a readable field file (a damaged or cut-short RTF document)";
    QTest::newRow("FIFO") << "fifo" << int(FieldFile::LoadResult::Unreadable)
                          << "not a regular file but a FIFO (named pipe)";
    QTest::newRow("over the size limit") << "large" << int(FieldFile::LoadResult::Unreadable)
                                         << QStringLiteral("larger than %1 bytes").arg(FieldFile::MaxSize);
}

void tst_FileReader::fieldFile_examine()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("path.dat"));
    const QByteArray document = FieldFile::toRtf(QStringLiteral("D:\\录音"));
    if (kind == QLatin1String("file"))
        QVERIFY(writeBytes(path, document));
    else if (kind == QLatin1String("cut"))
        QVERIFY(writeBytes(path, document.left(document.size() / 2)));
    else if (kind == QLatin1String("fifo"))
        QVERIFY(makeFifo(path));
    else if (kind == QLatin1String("large"))
        QVERIFY(writeBytes(path, QByteArray(FieldFile::MaxSize + 1, 'x')));

    BlockGuard guard(20);
    const FieldFile::LoadResult result = FieldFile::examine(path);
    QCOMPARE(int(result.status), status);
    QCOMPARE(result.reason, reason);
    // text is filled only when the status is Loaded.
    QCOMPARE(result.text, status == FieldFile::LoadResult::Loaded ? QStringLiteral("D:\\录音") : QString());
    // load gives a value exactly when examine reports Loaded, so the two agree on every kind.
    QCOMPARE(FieldFile::load(path).has_value(), status == FieldFile::LoadResult::Loaded);
}

QTEST_GUILESS_MAIN(tst_FileReader)
#include "tst_filereader.moc"
