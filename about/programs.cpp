/*
 * Starts other programs and tests file names; an empty name fails both at once.
 */
#include "programs.h"

#include <QFileInfo>
#include <QProcess>

namespace corvane {

bool SystemPrograms::isFile(const QString &fileName) const
{
    if (fileName.isEmpty())
        return false;
    const QFileInfo info(fileName);
    // A directory of that name counts as no file.
    return info.exists() && info.isFile();
}

bool SystemPrograms::start(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    return QProcess::startDetached(fileName, {});
}

} // namespace corvane
