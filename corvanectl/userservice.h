#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace corvane::ctl {

struct Console;

// The systemd user unit that runs corvaned, the service that sounds the
// calls with nobody logged in: <config home>/systemd/user/corvaned.service,
// managed through `systemctl --user`, with lingering on for the user
// (`loginctl enable-linger`) so that the user's service manager, and the
// unit with it, starts at boot before anyone logs in.
struct UserService
{
    static QString unitName() { return QStringLiteral("corvaned.service"); }
    static QString unitPath(const QString &configHome);
    // The unit: Type=notify with a watchdog (corvaned's heartbeat comes
    // every WatchdogSec/2), restarted always, running `corvaned` on
    // `dataDir`. Empty when the folder cannot be written into a unit (a
    // line break in it).
    static QByteArray unit(const QString &corvaned, const QString &dataDir);
    // corvaned beside this program (the same installation), else on PATH,
    // else its bare name.
    static QString corvanedProgram();
    // The user this process runs as.
    static QString userName();
    // Whether the user is a member of the group "audio".
    static bool inAudioGroup();
};

// corvanectl service on|off|status.
int service(const QString &action, const QString &configHome, const QString &dataDir, Console &console);

} // namespace corvane::ctl
