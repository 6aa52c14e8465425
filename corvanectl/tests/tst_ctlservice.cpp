// corvanectl service on|off|status through the program, over fake
// systemctl and loginctl first on PATH that write down what they were asked
// (the test machine has no user service manager): the unit it writes, the
// commands in their order, what it says about sound, and a service manager
// that cannot be reached.
#include "ctltestsupport.h"
#include "userservice.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane::ctl;
using namespace corvane::ctltest;

namespace {

// systemctl: "is-enabled" says enabled for corvaned.service once enabled and
// for pipewire-pulse.socket; "is-active" says active once started; "enable"
// fails when $FAKE_FAIL says so. loginctl: lingering on once enabled.
const char FakeSystemctl[] = R"(#!/bin/sh
echo "systemctl $*" >>"$FAKE_DIR/asked"
[ "$1" = --user ] || { echo "not --user" >&2; exit 3; }
shift
case "$1" in
  enable)
    if [ "${FAKE_FAIL:-}" = enable ]; then echo "Failed to connect to bus: No medium found" >&2; exit 1; fi
    touch "$FAKE_DIR/enabled" "$FAKE_DIR/active" ;;
  disable) rm -f "$FAKE_DIR/enabled" "$FAKE_DIR/active" ;;
  is-enabled)
    if [ "$2" = pipewire-pulse.socket ] || { [ "$2" = corvaned.service ] && [ -e "$FAKE_DIR/enabled" ]; }; then
      echo enabled; exit 0; fi
    echo disabled; exit 1 ;;
  is-active)
    if [ -e "$FAKE_DIR/active" ]; then echo active; exit 0; fi
    echo inactive; exit 3 ;;
esac
exit 0
)";

// The fake loginctl logs each call to $FAKE_DIR/asked. enable-linger leaves a linger file, and
// show-user then prints Linger=yes. Every other subcommand, disable-linger included, succeeds and
// changes nothing.
const char FakeLoginctl[] = R"(#!/bin/sh
echo "loginctl $*" >>"$FAKE_DIR/asked"
case "$1" in
  enable-linger) touch "$FAKE_DIR/linger" ;;
  show-user) if [ -e "$FAKE_DIR/linger" ]; then echo Linger=yes; else echo Linger=no; fi ;;
esac
exit 0
)";

// The state shared by one test lives only as files in dir: enabled, active and linger are left by
// the fake tools, and asked is the call log. Each runProgram within a test therefore sees what the
// earlier runs did.
struct FakeTools
{
    FakeTools()
    {
        // QVERIFY returns from this constructor only, so the test that builds a FakeTools keeps
        // running after a failure here.
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("bin")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("config")));
        write(QStringLiteral("bin/systemctl"), FakeSystemctl);
        write(QStringLiteral("bin/loginctl"), FakeLoginctl);
        env = programEnvironment();
        // The fake bin folder goes ahead of PATH so the fakes shadow the real tools. The rest of
        // PATH stays, because the scripts still need sh, touch and rm.
        env.insert(QStringLiteral("PATH"), dir.filePath(QStringLiteral("bin")) + u':' + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("FAKE_DIR"), dir.path());
        // The program writes its unit under $XDG_CONFIG_HOME/systemd/user, so the unit lands
        // inside the temporary folder.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
    }
    void write(const QString &name, const char *text)
    {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        // The owner must be able to execute the file, or the PATH lookup could not run the script.
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    QString config() const { return dir.filePath(QStringLiteral("config")); }
    // This must give the same path as UserService::unitPath(config()) with the unit name
    // corvaned.service.
    QString unitPath() const { return config() + QStringLiteral("/systemd/user/corvaned.service"); }
    // What the tools were asked since the last call, one line each.
    QStringList asked()
    {
        // The log is removed after reading, so the next call returns only the lines written since
        // this one. A missing log gives an empty list.
        QFile f(dir.filePath(QStringLiteral("asked")));
        QStringList lines;
        if (f.open(QIODevice::ReadOnly))
            lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
        f.close();
        f.remove();
        return lines;
    }
    QTemporaryDir dir;
    QProcessEnvironment env;
};

// Returns an empty array when the file cannot be opened, for example after `service off` removed
// it.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_CtlService : public QObject
{
    Q_OBJECT
private slots:
    void onStatusOff_unitCommandsAndSound();
    void unit_execStartQuotesTheFolder_data();
    void unit_execStartQuotesTheFolder();
    void serviceManagerUnreachable_failsNamingIt();
};

// One sequence with shared fake state: status before anything, on, status, off, off again, the
// package's unit enabled by hand, and an unknown action.
void tst_CtlService::onStatusOff_unitCommandsAndSound()
{
    FakeTools tools;
    QTemporaryDir data;
    const QString user = UserService::userName();

    Result r = runProgram({QStringLiteral("--dir"), data.path(), QStringLiteral("service"), QStringLiteral("status")},
                          {}, tools.env);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(QStringLiteral("service is off: ") + tools.unitPath() + QStringLiteral(" does not exist")),
             qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("lingering is off for ") + user), qPrintable(r.out));
    // Throws away the queries made by status, so the check after `on` sees only that command's
    // calls.
    tools.asked();

    r = runProgram({QStringLiteral("--dir"), data.path(), QStringLiteral("service"), QStringLiteral("on")}, {}, tools.env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList asked = tools.asked();
    // Only the first three calls are fixed in order: reload, then enable, then linger. The sound
    // server queries follow them.
    QCOMPARE(asked.mid(0, 3), (QStringList{
                                  QStringLiteral("systemctl --user daemon-reload"),
                                  QStringLiteral("systemctl --user enable --now corvaned.service"),
                                  QStringLiteral("loginctl enable-linger ") + user,
                              }));
    // Then it looks at the sound server's user services.
    QVERIFY2(asked.contains(QStringLiteral("systemctl --user is-enabled pipewire-pulse.socket")), qPrintable(asked.join(u'\n')));
    QVERIFY2(r.out.contains(QStringLiteral("pipewire-pulse.socket is enabled")), qPrintable(r.out));
    // Both branches of the audio group note contain "group audio", so this holds whether or not
    // the test user is in that group.
    QVERIFY2(r.out.contains(QStringLiteral("group audio")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("lingering is on for ") + user), qPrintable(r.out));

    const QByteArray unit = readAll(tools.unitPath());
    // systemd itself finds nothing wrong with it, as a user unit.
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (!analyze.isEmpty()) {
        // systemd-analyze --user gets its own owner-only runtime folder here, instead of the
        // caller's.
        QTemporaryDir runtime;
        QVERIFY(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QProcess verify;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        verify.setProcessEnvironment(env);
        verify.start(analyze, {QStringLiteral("verify"), QStringLiteral("--user"), QStringLiteral("--man=no"), tools.unitPath()});
        QVERIFY(verify.waitForFinished(30000));
        const QString said = QString::fromUtf8(verify.readAllStandardOutput() + verify.readAllStandardError());
        // The unit passes only if systemd-analyze exits 0 and prints nothing, so a warning alone
        // fails the test.
        QVERIFY2(verify.exitCode() == 0 && said.trimmed().isEmpty(), qPrintable(said));
    } else {
        qWarning("systemd-analyze is missing: the unit is not verified by systemd");
    }
    // The unit is expected to name the corvaned that sits beside corvanectl in the build's bin
    // folder, as corvanedProgram() prefers it.
    const QString corvaned = qEnvironmentVariable("CORVANE_BINARY_DIR") + QStringLiteral("/bin/corvaned");
    for (const QByteArray &line : {QByteArray("[Service]"), QByteArray("Type=notify"), QByteArray("Restart=always"),
                                   QByteArray("WatchdogSec=30"), QByteArray("WantedBy=default.target"),
                                   QByteArray("ExecStart=\"" + corvaned.toUtf8() + "\" --dir \"" + data.path().toUtf8() + "\"")}) {
        // Each expected line must be a whole line of the unit. For example, ExecStart must carry
        // both the program and the data folder in double quotes.
        QVERIFY2(unit.split('\n').contains(line), qPrintable(QStringLiteral("no line %1 in:\n%2")
                                                                 .arg(QString::fromUtf8(line), QString::fromUtf8(unit))));
    }

    // Status does not need --dir: the unit path comes from XDG_CONFIG_HOME alone.
    r = runProgram({QStringLiteral("service"), QStringLiteral("status")}, {}, tools.env);
    QCOMPARE(r.exitCode, 0);
    // The fake `enable` left both the enabled and active files, so is-enabled and is-active answer
    // "enabled" and "active".
    QVERIFY2(r.out.contains(QStringLiteral("service unit: ") + tools.unitPath() + QStringLiteral(" (enabled, active)")),
             qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("lingering is on for ") + user), qPrintable(r.out));
    tools.asked();

    r = runProgram({QStringLiteral("service"), QStringLiteral("off")}, {}, tools.env);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Off disables and stops the unit before the reload, and it never calls loginctl: lingering
    // stays on and is only named in the advice text.
    QCOMPARE(tools.asked(), (QStringList{
                                QStringLiteral("systemctl --user disable --now corvaned.service"),
                                QStringLiteral("systemctl --user daemon-reload"),
                            }));
    QVERIFY(!QFile::exists(tools.unitPath()));
    QVERIFY2(r.out.contains(QStringLiteral("loginctl disable-linger ") + user), qPrintable(r.out));

    // With the unit file already gone, off returns at once without asking either tool.
    r = runProgram({QStringLiteral("service"), QStringLiteral("off")}, {}, tools.env);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(QStringLiteral("service was already off")), qPrintable(r.out));
    QCOMPARE(tools.asked(), QStringList());

    // The package's unit enabled by hand (systemctl --user enable corvaned).
    QFile enabled(tools.dir.filePath(QStringLiteral("enabled")));
    QVERIFY(enabled.open(QIODevice::WriteOnly));
    enabled.close();
    r = runProgram({QStringLiteral("service"), QStringLiteral("status")}, {}, tools.env);
    QVERIFY2(r.out.contains(QStringLiteral("service is on through the package's unit corvaned.service")), qPrintable(r.out));
    QVERIFY(enabled.remove());

    r = runProgram({QStringLiteral("service"), QStringLiteral("maybe")}, {}, tools.env);
    // An action other than on, off or status ends with the usage exit code, 2.
    QCOMPARE(r.exitCode, 2);
}

void tst_CtlService::unit_execStartQuotesTheFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("written");
    // Non-ASCII passes through unchanged. Only backslash, double quote, % and $ are escaped, as
    // the next rows show: % becomes %%, $ becomes $$, and a quote or backslash gets a backslash
    // before it.
    QTest::newRow("plain") << "/home/值班/Corvane" << "\"/home/值班/Corvane\"";
    QTest::newRow("a space") << "/srv/bugle calls" << "\"/srv/bugle calls\"";
    QTest::newRow("specifier and variable") << "/srv/100%/$HOME" << "\"/srv/100%%/$$HOME\"";
    QTest::newRow("quote and backslash") << "/srv/a\"b\\c" << "\"/srv/a\\\"b\\\\c\"";
}

void tst_CtlService::unit_execStartQuotesTheFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, written);
    const QString unit = QString::fromUtf8(UserService::unit(QStringLiteral("/usr/bin/corvaned"), folder));
    QVERIFY2(unit.split(u'\n').contains(QStringLiteral("ExecStart=\"/usr/bin/corvaned\" --dir ") + written), qPrintable(unit));
    // A line break in the folder would end the ExecStart line early, so unit() refuses it with an
    // empty result.
    QVERIFY(UserService::unit(QStringLiteral("/usr/bin/corvaned"), QStringLiteral("/a\nb")).isEmpty());
}

void tst_CtlService::serviceManagerUnreachable_failsNamingIt()
{
    FakeTools tools;
    // With FAKE_FAIL=enable, the fake `enable` exits 1 after writing "Failed to connect to bus" to
    // its error output, which said() then puts into the message.
    tools.env.insert(QStringLiteral("FAKE_FAIL"), QStringLiteral("enable"));
    QTemporaryDir data;
    const Result r = runProgram({QStringLiteral("--dir"), data.path(), QStringLiteral("service"), QStringLiteral("on")},
                                {}, tools.env);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("systemctl --user enable --now corvaned.service failed: Failed to connect to bus")),
             qPrintable(r.err));
    // No lingering asked for a service that is not there.
    QVERIFY(!tools.asked().contains(QStringLiteral("loginctl enable-linger ") + UserService::userName()));
}

QTEST_GUILESS_MAIN(tst_CtlService)
#include "tst_ctlservice.moc"
