#pragma once

// Every file below a folder with its bytes, hidden ones too, so a test can
// show that an operation changed nothing: a temporary file left behind, a
// file gone or a byte changed shows as a difference between two snapshots.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

namespace corvane::testsupport {

// Keyed by the path relative to `dir`. A link is listed by its target and
// anything else that is not a regular file (a FIFO, a socket) by what it
// is; neither is opened, since a FIFO blocks until a writer comes and a
// link to /dev/zero never ends.
inline QMap<QString, QByteArray> snapshotFolder(const QString &dir)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(dir).relativeFilePath(path);
        const QFileInfo info(path);
        if (info.isSymLink()) {
            files.insert(name, "<link to " + info.symLinkTarget().toUtf8() + '>');
            continue;
        }
        if (!info.isFile()) {
            files.insert(name, "<not a regular file>");
            continue;
        }
        QFile file(path);
        files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

} // namespace corvane::testsupport
