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
    // The entry starts `corvane-launcher corvane`, which uses the user's data
    // folder (~/Corvane); with `dataDir` set it passes that folder instead
    // (CORVANE_DATA_DIR). A folder with a line break cannot be written:
    // empty result.
    static QByteArray entry(const QString &dataDir = {});

    // True when the entry exists and is not switched off inside
    // (Hidden=true or X-GNOME-Autostart-enabled=false).
    static bool isOn(const QString &configHome);
};

} // namespace corvane::ctl
