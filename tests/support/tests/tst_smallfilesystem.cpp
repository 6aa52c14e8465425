// The full-disk fixture itself: a test that relies on it must be able to
// trust that a write on a filled file system really fails, and that space
// left free is really free.
#include "smallfilesystem.h"

#include <QFile>
#include <QTest>

using corvane::testsupport::SmallFileSystem;

class tst_SmallFileSystem : public QObject
{
    Q_OBJECT
private slots:
    void fill_makesWritesFail();
    void fill_leavesTheAskedSpace();
    void unfill_givesTheSpaceBack();
};

void tst_SmallFileSystem::fill_makesWritesFail()
{
    CORVANE_REQUIRE_SMALL_FS();
    SmallFileSystem fs;
    QVERIFY(fs.fill());
    QFile file(fs.dir() + QStringLiteral("/a"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QCOMPARE(file.write(QByteArray(8192, 'a')), -1);
    // Qt reports ENOSPC as a resource error.
    QCOMPARE(file.error(), QFileDevice::ResourceError);
    QVERIFY2(file.errorString().contains(QStringLiteral("space")), qPrintable(file.errorString()));
}

void tst_SmallFileSystem::fill_leavesTheAskedSpace()
{
    CORVANE_REQUIRE_SMALL_FS();
    SmallFileSystem fs;
    QVERIFY(fs.fill(16 * 1024));
    QVERIFY(fs.freeBytes() >= 16 * 1024);
    QVERIFY(fs.freeBytes() < 64 * 1024);
    QFile file(fs.dir() + QStringLiteral("/a"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QCOMPARE(file.write(QByteArray(8192, 'a')), 8192);
}

void tst_SmallFileSystem::unfill_givesTheSpaceBack()
{
    CORVANE_REQUIRE_SMALL_FS();
    SmallFileSystem fs;
    const qint64 before = fs.freeBytes();
    QVERIFY(fs.fill());
    QCOMPARE(fs.freeBytes(), 0);
    fs.unfill();
    QCOMPARE(fs.freeBytes(), before);
}

QTEST_GUILESS_MAIN(tst_SmallFileSystem)
#include "tst_smallfilesystem.moc"
