/*
 * Builds, locates and reads back corvane's XDG autostart desktop entry. configHome() picks the
 * base folder and entryPath() appends the fixed file name. entry() renders the file's bytes, with
 * an Exec line that runs the launcher with the restart option. isOn() and restartsAfterCrash()
 * scan whatever file sits at that path line by line, so they judge hand-edited entries by the same
 * rules as written ones.
 */
#include "autostart.h"

#include <QDir>
#include <QFile>

namespace corvane::ctl {

QString Autostart::configHome()
{
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require; for example
    // "cfg" falls back to $HOME/.config.
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.config"));
}

QString Autostart::entryPath(const QString &configHome)
{
    // Plain concatenation with no check that the folder exists; the on command creates the
    // autostart folder with mkpath before writing.
    return configHome + QStringLiteral("/autostart/corvane.desktop");
}

QByteArray Autostart::entry(const QString &dataDir)
{
    // With no dataDir this is the whole Exec value, "corvane-launcher --restart corvane".
    QString exec = launcherName() + u' ' + restartOption() + QStringLiteral(" corvane");
    if (!dataDir.isEmpty()) {
        // A line break would end the Exec= line and begin a new key, so such a folder yields an
        // empty array, which the caller reports as an error.
        if (dataDir.contains(u'\n') || dataDir.contains(u'\r'))
            return {};
        // freedesktop.org desktop entries: inside a quoted argument ", `, $ and
        // \ are escaped with a backslash; the value is then a string, whose
        // backslashes are doubled again, and a literal % is written %%.
        QString quoted;
        // Example: a folder /a"b becomes CORVANE_DATA_DIR=/a\"b here, then CORVANE_DATA_DIR=/a\\"b
        // once backslashes are doubled below; a folder named 50% ends as 50%%.
        for (QChar ch : QStringLiteral("CORVANE_DATA_DIR=") + dataDir) {
            if (ch == u'"' || ch == u'`' || ch == u'$' || ch == u'\\')
                quoted += u'\\';
            quoted += ch;
        }
        quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
        quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
        // The whole assignment is one quoted argument to env, so spaces in the folder stay inside
        // it and the launcher follows as the command env runs.
        exec = QStringLiteral("env \"%1\" %2").arg(quoted, exec);
    }
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Corvane\n"
                          "Name[zh_CN]=放号程序\n"
                          "Comment=Starts the bugle-call player at login\n"
                          "Comment[zh_CN]=登录时启动自动放号\n"
                          "Exec=%1\n"
                          "Icon=corvane\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec)
        .toUtf8();
}

bool Autostart::isOn(const QString &configHome)
{
    QFile file(entryPath(configHome));
    // A missing or unopenable entry counts as off.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // Lines are trimmed and compared exactly, so "Hidden = true" or "Hidden=True" does not
        // switch the entry off here.
        const QByteArray l = line.trimmed();
        if (l == "Hidden=true" || l == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    // Any file without either switch-off line counts as on, even one that lacks an Exec line.
    return true;
}

bool Autostart::restartsAfterCrash(const QString &configHome)
{
    QFile file(entryPath(configHome));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QByteArray l = line.trimmed();
        // Only the first Exec= line decides; it is split on single spaces and the option must be a
        // whole word, so "--restart=1" does not count.
        if (l.startsWith("Exec="))
            return l.split(' ').contains(restartOption().toUtf8());
    }
    return false;
}

} // namespace corvane::ctl
