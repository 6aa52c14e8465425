// The password as corvanectl stores it and as corvane's password check
// accepts it: an Argon2id hash verified off the GUI thread, and the plain
// password files that existing installations have.

#include "ctltestsupport.h"

#include "fieldfile.h"
#include "passwordcheck.h"
#include "schedulefiles.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

using namespace corvane;
using namespace corvane::ctltest;

namespace {
const QString Password = QStringLiteral("Qi chuang 起床 42");

// Types `text` into a check the way the password box does: one check per
// change, each a longer prefix.
void typeInto(PasswordCheck &check, const QString &text)
{
    for (int n = 1; n <= text.size(); ++n)
        check.check(text.left(n));
}

// Waits until the latest text has its answer, and lets that answer arrive.
void settle(PasswordCheck &check)
{
    QTRY_VERIFY_WITH_TIMEOUT(!check.isBusy(), 20000);
    QCoreApplication::processEvents();
}
} // namespace

class TestCtlPassword : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void passwordStdin_unlocksWithItAndNotWithAnother();
    void typing_unlocksOnlyOnTheWholePassword();
    void staleAnswer_isDropped();
    void setStored_dropsAnswersForTheOldPassword();
    void destroyedWhileChecking_isSafe();
    void plainPasswordFile_stillWorks_data();
    void plainPasswordFile_stillWorks();
    void passwordMatches_verifiesHashesToo();
    void prompt_asksTwiceAndRefusesDifferentEntries();
    void emptyPassword_isRefused();
    void passwordFile_isOwnerOnly();

private:
    QString m_hash; // one hash of Password, made once: hashing takes a while
};

void TestCtlPassword::initTestCase()
{
    m_hash = hashPassword(Password);
    QVERIFY(m_hash.startsWith(QLatin1String("$argon2id$")));
}

void TestCtlPassword::passwordStdin_unlocksWithItAndNotWithAnother()
{
    QTemporaryDir dir;
    const Result r = runProgram({QStringLiteral("--dir"), dir.path(), QStringLiteral("password"), QStringLiteral("--stdin")},
                                (Password + QStringLiteral("\n")).toUtf8());
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(!r.out.contains(Password) && !r.err.contains(Password), "the password was shown");

    const ScheduleFiles files(dir.path());
    QFile raw(files.passwordPath());
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    QVERIFY2(bytes.startsWith("{\\rtf1"), "the password file is a field file");
    QVERIFY2(!bytes.contains("Qi chuang"), "the password is stored in the clear");
    const StoredPassword storedFile = files.readPassword();
    QCOMPARE(storedFile.status, StoredPassword::Usable);
    const QString stored = storedFile.text;
    QVERIFY(isPasswordHash(stored));

    PasswordCheck check;
    check.setStored(stored);
    QSignalSpy matched(&check, &PasswordCheck::matched);
    check.check(QStringLiteral("Qi chuang 起床 43"));
    settle(check);
    QCOMPARE(matched.count(), 0);
    check.check(Password);
    QVERIFY(check.isBusy()); // answered later, never inside check()
    QCOMPARE(matched.count(), 0);
    QVERIFY(matched.wait(20000));
    QCOMPARE(matched.count(), 1);
}

void TestCtlPassword::typing_unlocksOnlyOnTheWholePassword()
{
    PasswordCheck check;
    check.setStored(m_hash);
    QSignalSpy matched(&check, &PasswordCheck::matched);
    typeInto(check, Password.left(Password.size() - 1));
    settle(check);
    QCOMPARE(matched.count(), 0);

    check.check(Password);
    QVERIFY(matched.wait(20000));
    settle(check);
    QCOMPARE(matched.count(), 1);

    // A wrong ending after a correct text: the whole text is what counts.
    check.check(Password + u'x');
    settle(check);
    QCOMPARE(matched.count(), 1);
}

void TestCtlPassword::staleAnswer_isDropped()
{
    PasswordCheck check;
    check.setStored(m_hash);
    QSignalSpy matched(&check, &PasswordCheck::matched);
    // The right text is checked, then edited before its answer can arrive:
    // its "yes" is for a text that is no longer in the box.
    check.check(Password);
    check.check(Password + u'!');
    settle(check);
    QCOMPARE(matched.count(), 0);

    // The same with the "yes" already on its way: the worker has finished
    // and posted it, but the box changed before it was delivered.
    check.check(Password);
    PasswordCheck::pool()->waitForDone();
    check.check(Password + u'?');
    settle(check);
    QCOMPARE(matched.count(), 0);
}

void TestCtlPassword::setStored_dropsAnswersForTheOldPassword()
{
    PasswordCheck check;
    check.setStored(m_hash);
    QSignalSpy matched(&check, &PasswordCheck::matched);
    check.check(Password);
    check.setStored(QStringLiteral("other"));
    PasswordCheck::pool()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(matched.count(), 0);
    check.check(QStringLiteral("other"));
    QCOMPARE(matched.count(), 1);
}

void TestCtlPassword::destroyedWhileChecking_isSafe()
{
    for (int round = 0; round < 3; ++round) {
        auto check = std::make_unique<PasswordCheck>();
        check->setStored(m_hash);
        bool called = false;
        connect(check.get(), &PasswordCheck::matched, this, [&called] { called = true; });
        typeInto(*check, Password);
        // Round 1 lets the worker post its answer before the object goes,
        // so the answer waits in the event queue of a destroyed object.
        if (round == 1)
            PasswordCheck::pool()->waitForDone();
        check.reset();
        // The worker finishes after the object is gone; its answer must
        // neither crash nor reach anyone.
        PasswordCheck::pool()->waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(!called);
    }
}

void TestCtlPassword::plainPasswordFile_stillWorks_data()
{
    QTest::addColumn<QByteArray>("fileBytes"); // empty: written as a field file; "<none>": no file
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("wrong");
    QTest::addColumn<QString>("right");

    QTest::newRow("field file") << QByteArray() << QStringLiteral("abcd") << QStringLiteral("abc") << QStringLiteral("abcd");
    QTest::newRow("plain text from an editor") << QByteArray("abcd\n") << QString() << QStringLiteral("abcd ")
                                               << QStringLiteral("abcd");
    QTest::newRow("missing file means the empty password") << QByteArray("<none>") << QString() << QStringLiteral("a")
                                                           << QString();
}

void TestCtlPassword::plainPasswordFile_stillWorks()
{
    QFETCH(QByteArray, fileBytes);
    QFETCH(QString, stored);
    QFETCH(QString, wrong);
    QFETCH(QString, right);

    QTemporaryDir dir;
    const ScheduleFiles files(dir.path());
    files.createSetupDir();
    if (fileBytes.isEmpty()) {
        QVERIFY(FieldFile::save(files.passwordPath(), stored));
    } else if (fileBytes != "<none>") {
        QFile f(files.passwordPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(fileBytes);
    }

    PasswordCheck check;
    check.setStored(files.readPassword());
    QSignalSpy matched(&check, &PasswordCheck::matched);
    check.check(wrong);
    QCOMPARE(matched.count(), 0);
    QVERIFY(!check.isBusy());
    // A plain password answers at once, inside check().
    check.check(right);
    QCOMPARE(matched.count(), 1);
}

void TestCtlPassword::passwordMatches_verifiesHashesToo()
{
    QVERIFY(passwordMatches(m_hash, Password));
    QVERIFY(!passwordMatches(m_hash, Password.left(3)));
    // The hash itself typed into the box is not the password.
    QVERIFY(!passwordMatches(m_hash, m_hash));
    // A damaged hash never matches anything.
    QVERIFY(!passwordMatches(m_hash.left(m_hash.size() - 4), Password));
    QVERIFY(passwordMatches(QStringLiteral("abc"), QStringLiteral("abc")));
    QVERIFY(!passwordMatches(QStringLiteral("abc"), QStringLiteral("ABC")));
}

void TestCtlPassword::prompt_asksTwiceAndRefusesDifferentEntries()
{
    QTemporaryDir dir;
    const ScheduleFiles files(dir.path());
    QStringList prompts;
    QList<QByteArray> answers{"first", "second"};
    auto reader = [&](const QString &prompt) -> std::optional<QByteArray> {
        prompts << prompt;
        if (answers.isEmpty())
            return std::nullopt;
        return answers.takeFirst();
    };
    Result r = runCtl({QStringLiteral("--dir"), dir.path(), QStringLiteral("password")}, {}, reader);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(prompts.size(), 2);
    QVERIFY(!QFileInfo::exists(files.passwordPath()));

    answers = {"same 同", "same 同"};
    r = runCtl({QStringLiteral("--dir"), dir.path(), QStringLiteral("password")}, {}, reader);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(passwordMatches(files.readPassword().text, QStringLiteral("same 同")));

    // Without a terminal the command says to use --stdin and changes nothing.
    const QByteArray before = FieldFile::toRtf(files.readPassword().text);
    r = runCtl({QStringLiteral("--dir"), dir.path(), QStringLiteral("password")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("--stdin")), qPrintable(r.err));
    QCOMPARE(FieldFile::toRtf(files.readPassword().text), before);
}

void TestCtlPassword::emptyPassword_isRefused()
{
    QTemporaryDir dir;
    const ScheduleFiles files(dir.path());
    files.createSetupDir();
    QVERIFY(FieldFile::save(files.passwordPath(), QStringLiteral("keep")));
    for (const QByteArray &input : {QByteArray("\n"), QByteArray()}) {
        const Result r = runProgram({QStringLiteral("--dir"), dir.path(), QStringLiteral("password"), QStringLiteral("--stdin")}, input);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(files.readPassword().text, QStringLiteral("keep"));
    }
}

void TestCtlPassword::passwordFile_isOwnerOnly()
{
    // A new file and one that was readable by all both end up 0600,
    // whatever the umask.
    QTemporaryDir dir;
    const ScheduleFiles files(dir.path());
    const QByteArray path = QFile::encodeName(files.passwordPath());
    auto mode = [&path] {
        struct stat st {};
        return ::stat(path.constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    const mode_t oldMask = ::umask(0);
    Result r = runCtl({QStringLiteral("--dir"), dir.path(), QStringLiteral("password"), QStringLiteral("--stdin")}, "one\n");
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(mode(), 0600);
    QVERIFY(::chmod(path.constData(), 0644) == 0);
    r = runCtl({QStringLiteral("--dir"), dir.path(), QStringLiteral("password"), QStringLiteral("--stdin")}, "two\n");
    ::umask(oldMask);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(mode(), 0600);
    QVERIFY(passwordMatches(files.readPassword().text, QStringLiteral("two")));
}

QTEST_GUILESS_MAIN(TestCtlPassword)
#include "tst_ctlpassword.moc"
