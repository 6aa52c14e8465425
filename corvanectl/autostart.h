#pragma once

#include <QByteArray>
#include <QString>

namespace corvane::ctl {

// The login autostart entry of corvane (XDG Autostart): a desktop entry in
// <config home>/autostart that starts the installed launcher, which runs
// corvane in the user's data folder.
struct Autostart
{
    static QString launcherName() { return QStringLiteral("corvane-launcher"); }

    // $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
    static QString configHome();
    static QString entryPath(const QString &configHome);
    // The entry starts `corvane-launcher --restart corvane`, which uses the
    // user's data folder (~/Corvane) and starts corvane again whenever it
    // ends abnormally; with `dataDir` set it passes that folder instead
    // (CORVANE_DATA_DIR). A folder with a line break cannot be written:
    // empty result.
    static QByteArray entry(const QString &dataDir = {});

    // True when the entry exists and is not switched off inside
    // (Hidden=true or X-GNOME-Autostart-enabled=false).
    static bool isOn(const QString &configHome);

    // The launcher's option that keeps corvane running: started again a few
    // seconds after an abnormal end, never after 退出.
    static QString restartOption() { return QStringLiteral("--restart"); }
    // True when the entry starts the launcher with restartOption(); an
    // entry written before there was one does not.
    static bool restartsAfterCrash(const QString &configHome);
};

} // namespace corvane::ctl
