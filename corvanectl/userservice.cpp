/*
 * Writes, enables, reports and removes a systemd user unit that runs corvaned on one data folder,
 * for `corvanectl service on|off|status`. service() branches on the action and keeps each step in
 * order: unit() builds the text, which goes to unitPath() under the given config home, then
 * systemctl --user and loginctl are driven through runTool. runTool turns a tool that does not
 * start, hangs or fails into a ToolRun, and said() picks the text of the error message from it.
 * The status and on paths end with soundNotes, which checks the sound server's user services and
 * the audio group membership.
 */
#include "userservice.h"

#include "ctl.h"
#include "fieldstore.h"
#include "filewriter.h"
#include "translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace corvane::ctl {

namespace {

// A word of a unit's command line: quoted, with what systemd would read
// otherwise escaped (backslash, quote, % specifiers, $ variables).
QString unitQuoted(const QString &text)
{
    // Worked example: /srv/100%/$HOME becomes "/srv/100%%/$$HOME". A quote or backslash gets a
    // backslash before it, and the whole word is wrapped in double quotes.
    QString quoted;
    for (const QChar ch : text) {
        if (ch == u'\\' || ch == u'"')
            quoted += u'\\';
        if (ch == u'%')
            quoted += u'%';
        if (ch == u'$')
            quoted += u'$';
        quoted += ch;
    }
    return u'"' + quoted + u'"';
}

// exitCode stays −1 when the tool did not start, gave no answer in time, or did not exit normally,
// so ok() is false in each of these cases.
struct ToolRun
{
    int exitCode = -1;
    QString out;
    QString err;
    bool ok() const { return exitCode == 0; }
    // What it said, for a message: its error output, else its output.
    QString said() const
    {
        // The error output wins when it has text. When both outputs are blank, the message falls
        // back to the exit status, for example "exit status 1".
        const QString text = err.trimmed().isEmpty() ? out.trimmed() : err.trimmed();
        return text.isEmpty() ? QStringLiteral("exit status %1").arg(exitCode) : text;
    }
};

ToolRun runTool(const QString &program, const QStringList &arguments)
{
    ToolRun run;
    QProcess process;
    process.start(program, arguments);
    // A program that cannot start within 10 s is reported by QProcess's error text.
    if (!process.waitForStarted(10000)) {
        run.err = process.errorString();
        return run;
    }
    // After 60 s the process is killed and waited for, so it does not outlive this call.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("no answer within 60 s");
        return run;
    }
    // A crash counts as −1, not as the exit code QProcess reports for it.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

ToolRun systemctl(const QStringList &arguments)
{
    // Every systemctl call goes to the user's service manager.
    return runTool(QStringLiteral("systemctl"), QStringList{QStringLiteral("--user")} + arguments);
}

int fail(Console &c, const QString &message)
{
    c.err << "corvanectl: " << message << '\n';
    return Failed;
}

// The message puts the command line that failed before the tool's own words, for example
// "systemctl --user enable --now corvaned.service failed: …".
int failed(Console &c, const QString &what, const ToolRun &run)
{
    c.err << "corvanectl: " << Tr::tr("%1 failed: %2").arg(what, run.said()) << '\n';
    return Failed;
}

// "yes" when lingering is on for `user`.
bool lingers(const QString &user)
{
    const ToolRun run = runTool(QStringLiteral("loginctl"),
                                {QStringLiteral("show-user"), user, QStringLiteral("--property=Linger")});
    // The whole trimmed output must be exactly Linger=yes. A loginctl error or any other text
    // counts as not lingering.
    return run.ok() && run.out.trimmed() == QLatin1String("Linger=yes");
}

// The sound server's user service that is enabled, if any.
QString enabledSoundServer()
{
    // Checked in this order, and the first unit that is enabled is named, so pipewire-pulse.socket
    // wins over the others.
    for (const QString &unit : {QStringLiteral("pipewire-pulse.socket"), QStringLiteral("pipewire-pulse.service"),
                                QStringLiteral("pulseaudio.socket"), QStringLiteral("pulseaudio.service")}) {
        const ToolRun run = systemctl({QStringLiteral("is-enabled"), unit});
        // is-enabled must exit 0 and print exactly "enabled". Any other state is passed over.
        if (run.ok() && run.out.trimmed() == QLatin1String("enabled"))
            return unit;
    }
    return {};
}

void soundNotes(Console &c, const QString &user)
{
    const QString sound = enabledSoundServer();
    if (!sound.isEmpty())
        c.out << Tr::tr("sound: %1 is enabled, so the sound server starts with the user's services at boot too")
                     .arg(sound)
              << '\n';
    else
        c.out << Tr::tr("sound: no sound server is enabled as a user service; enable one to start at boot: "
                        "systemctl --user enable pipewire-pulse.socket wireplumber.service (PipeWire) or "
                        "systemctl --user enable pulseaudio.socket (PulseAudio)")
              << '\n';
    if (UserService::inAudioGroup())
        c.out << Tr::tr("sound: %1 is in the group audio, so the sound server reaches the sound card with "
                        "nobody logged in")
                     .arg(user)
              << '\n';
    else
        c.out << Tr::tr("sound: %1 is not in the group audio: with nobody logged in the sound server cannot reach "
                        "the sound card; run sudo adduser %1 audio, then restart the PC")
                     .arg(user)
              << '\n';
}

} // namespace

QString UserService::unitPath(const QString &configHome)
{
    return configHome + QStringLiteral("/systemd/user/") + unitName();
}

QByteArray UserService::unit(const QString &corvaned, const QString &dataDir)
{
    // A line break in either value would end the ExecStart line and start a new unit line, so the
    // unit is refused with an empty result, which service on reports.
    if (dataDir.contains(u'\n') || dataDir.contains(u'\r') || corvaned.contains(u'\n') || corvaned.contains(u'\r'))
        return {};
    // Both words are filled in by one multi-argument arg(), in a single pass. The %% and $$
    // already in the quoted text are therefore not read again as markers.
    return QStringLiteral("# Written by corvanectl service on; corvanectl service off removes it.\n"
                          "[Unit]\n"
                          "Description=Corvane bugle calls with nobody logged in\n"
                          "Documentation=man:corvaned(1)\n"
                          "After=pipewire-pulse.service pulseaudio.service\n"
                          "\n"
                          "[Service]\n"
                          "Type=notify\n"
                          "ExecStart=%1 --dir %2\n"
                          "Restart=always\n"
                          "RestartSec=2\n"
                          "WatchdogSec=30\n"
                          "TimeoutStopSec=10\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=default.target\n")
        .arg(unitQuoted(corvaned), unitQuoted(dataDir))
        .toUtf8();
}

QString UserService::corvanedProgram()
{
    // applicationDirPath needs an application object, so without one only PATH is searched. When
    // both searches fail, the bare name corvaned is written.
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/corvaned");
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("corvaned"));
    return onPath.isEmpty() ? QStringLiteral("corvaned") : onPath;
}

QString UserService::userName()
{
    if (const passwd *pw = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    // Without a passwd entry, the numeric user id stands in for the name.
    return QString::number(::getuid());
}

bool UserService::inAudioGroup()
{
    const group *audio = ::getgrnam("audio");
    if (!audio)
        return false;
    const passwd *pw = ::getpwuid(::getuid());
    // The user's primary group counts as well as the group's member list.
    if (pw && pw->pw_gid == audio->gr_gid)
        return true;
    // The group's list, not this process's groups: a membership added
    // since the login counts from the next boot, which is what matters.
    for (char **member = audio->gr_mem; member && *member; ++member) {
        if (pw && qstrcmp(*member, pw->pw_name) == 0)
            return true;
    }
    return false;
}

int service(const QString &action, const QString &configHome, const QString &dataDir, Console &c)
{
    const QString path = UserService::unitPath(configHome);
    const QString user = UserService::userName();
    if (action == QLatin1String("status")) {
        // Without a unit file, status asks about the package's corvaned.service, which may have
        // been enabled by hand.
        if (!QFileInfo::exists(path)) {
            // The package's own unit may have been enabled by hand.
            const ToolRun enabled = systemctl({QStringLiteral("is-enabled"), UserService::unitName()});
            if (enabled.ok() && enabled.out.trimmed() == QLatin1String("enabled")) {
                const ToolRun active = systemctl({QStringLiteral("is-active"), UserService::unitName()});
                c.out << Tr::tr("service is on through the package's unit %1 (enabled, %2), for ~/Corvane")
                             .arg(UserService::unitName(),
                                  active.out.trimmed().isEmpty() ? Tr::tr("unknown") : active.out.trimmed())
                      << '\n';
            } else {
                c.out << Tr::tr("service is off: %1 does not exist").arg(path) << '\n';
            }
        } else {
            const ToolRun enabled = systemctl({QStringLiteral("is-enabled"), UserService::unitName()});
            const ToolRun active = systemctl({QStringLiteral("is-active"), UserService::unitName()});
            c.out << Tr::tr("service unit: %1 (%2, %3)")
                         .arg(path, enabled.out.trimmed().isEmpty() ? Tr::tr("unknown") : enabled.out.trimmed(),
                              active.out.trimmed().isEmpty() ? Tr::tr("unknown") : active.out.trimmed())
                  << '\n';
        }
        // Lingering and the sound notes are reported in every status, whichever unit branch was
        // taken.
        c.out << (lingers(user) ? Tr::tr("lingering is on for %1: the user's services start at boot").arg(user)
                                : Tr::tr("lingering is off for %1: the user's services start only at a login").arg(user))
              << '\n';
        soundNotes(c, user);
        return Ok;
    }
    if (action == QLatin1String("on")) {
        // The steps run in this order: write the file, reload so systemd sees it, enable and start
        // it, then turn lingering on. The first step that fails returns Failed, and the later
        // steps are not run.
        const QByteArray unit = UserService::unit(UserService::corvanedProgram(), dataDir);
        if (unit.isEmpty())
            return fail(c, Tr::tr("a data folder with a line break cannot be written into a unit"));
        // The systemd/user folder may not exist yet under a fresh config home.
        if (!QDir().mkpath(QFileInfo(path).path()))
            return fail(c, Tr::tr("cannot create the folder %1").arg(QFileInfo(path).path()));
        if (const WriteResult written = writeFile(path, unit); !written)
            return fail(c, writeFailureText(written));
        c.out << Tr::tr("service on: wrote %1, which runs corvaned in %2").arg(path, dataDir) << '\n';
        if (const ToolRun run = systemctl({QStringLiteral("daemon-reload")}); !run.ok())
            return failed(c, QStringLiteral("systemctl --user daemon-reload"), run);
        if (const ToolRun run = systemctl({QStringLiteral("enable"), QStringLiteral("--now"), UserService::unitName()});
            !run.ok())
            return failed(c, QStringLiteral("systemctl --user enable --now ") + UserService::unitName(), run);
        c.out << Tr::tr("service on: enabled and started %1 (systemctl --user status %1)").arg(UserService::unitName())
              << '\n';
        if (const ToolRun run = runTool(QStringLiteral("loginctl"), {QStringLiteral("enable-linger"), user}); !run.ok())
            return failed(c, QStringLiteral("loginctl enable-linger ") + user, run);
        c.out << Tr::tr("service on: lingering is on for %1, so the service starts at boot before anyone logs in")
                     .arg(user)
              << '\n';
        soundNotes(c, user);
        return Ok;
    }
    if (action == QLatin1String("off")) {
        // Only the unit file written by `on` is looked at. Without it, off returns Ok and asks no
        // tool, even when the package's unit is enabled.
        if (!QFileInfo::exists(path)) {
            c.out << Tr::tr("service was already off: %1 does not exist").arg(path) << '\n';
            return Ok;
        }
        // Stop and disable come before removing the file, and the reload after removing it makes
        // systemd drop the unit.
        if (const ToolRun run = systemctl({QStringLiteral("disable"), QStringLiteral("--now"), UserService::unitName()});
            !run.ok())
            return failed(c, QStringLiteral("systemctl --user disable --now ") + UserService::unitName(), run);
        if (!QFile::remove(path))
            return fail(c, Tr::tr("cannot remove %1").arg(path));
        if (const ToolRun run = systemctl({QStringLiteral("daemon-reload")}); !run.ok())
            return failed(c, QStringLiteral("systemctl --user daemon-reload"), run);
        // Lingering is left on; the message only names the command that would turn it off.
        c.out << Tr::tr("service off: stopped and disabled %1, removed %2; lingering stays on for %3 "
                        "(loginctl disable-linger %3 turns it off)")
                     .arg(UserService::unitName(), path, user)
              << '\n';
        return Ok;
    }
    // Any other action gets the usage text and the Usage code.
    c.err << "corvanectl: " << Tr::tr("service takes on, off or status") << '\n'
          << Tr::tr("Try corvanectl %1 --help.").arg(QStringLiteral("service")) << '\n';
    return Usage;
}

} // namespace corvane::ctl
