#include "datafolder.h"

#include <QDir>

namespace corvane::ctl {

namespace {
QString absolute(const QString &path)
{
    return QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(path));
}
} // namespace

DataFolder DataFolder::resolve(const QString &dirOption)
{
    if (!dirOption.isEmpty())
        return {absolute(dirOption), true};
    return {launcherDefault(), false};
}

QString DataFolder::launcherDefault()
{
    // As corvane-launcher decides it, so that corvanectl edits the files the
    // desktop's corvane reads.
    const QString fromEnvironment = qEnvironmentVariable("CORVANE_DATA_DIR");
    if (!fromEnvironment.isEmpty())
        return absolute(fromEnvironment);
    return absolute(QDir::homePath() + QStringLiteral("/Corvane"));
}

} // namespace corvane::ctl
