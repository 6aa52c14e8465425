#include "autostart.h"

#include "filereader.h"

#include <QDir>

namespace corvane::ctl {

QString Autostart::configHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.config"));
}

QString Autostart::entryPath(const QString &configHome)
{
    return configHome + QStringLiteral("/autostart/corvane.desktop");
}

QByteArray Autostart::entry(const QString &dataDir)
{
    QString exec = launcherName() + u' ' + restartOption() + QStringLiteral(" corvane");
    if (!dataDir.isEmpty()) {
        if (dataDir.contains(u'\n') || dataDir.contains(u'\r'))
            return {};
        // freedesktop.org desktop entries: inside a quoted argument ", `, $ and
        // \ are escaped with a backslash; the value is then a string, whose
        // backslashes are doubled again, and a literal % is written %%.
        QString quoted;
        for (QChar ch : QStringLiteral("CORVANE_DATA_DIR=") + dataDir) {
            if (ch == u'"' || ch == u'`' || ch == u'$' || ch == u'\\')
                quoted += u'\\';
            quoted += ch;
        }
        quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
        quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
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

namespace {

// The entry's lines, trimmed; none when it is missing or cannot be read. A
// desktop entry is a few hundred bytes; anything not a regular file is
// refused without blocking.
QList<QByteArray> entryLines(const QString &configHome)
{
    const ReadResult read = readSmallFile(Autostart::entryPath(configHome), 64 * 1024);
    if (!read.ok())
        return {};
    QList<QByteArray> lines = read.bytes.split('\n');
    for (QByteArray &line : lines)
        line = line.trimmed();
    return lines;
}

} // namespace

bool Autostart::isOn(const QString &configHome)
{
    const QList<QByteArray> lines = entryLines(configHome);
    if (lines.isEmpty())
        return false;
    return !lines.contains("Hidden=true") && !lines.contains("X-GNOME-Autostart-enabled=false");
}

bool Autostart::restartsAfterCrash(const QString &configHome)
{
    for (const QByteArray &line : entryLines(configHome)) {
        if (line.startsWith("Exec="))
            return line.split(' ').contains(restartOption().toUtf8());
    }
    return false;
}

} // namespace corvane::ctl
