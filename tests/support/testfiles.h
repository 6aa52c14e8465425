#pragma once

// Writing a test's input files and reading back what the code under test
// wrote, byte for byte.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace corvane::testsupport {

// Writes `bytes` to `path` whole, making its folder first; false when the
// folder cannot be made or any byte cannot be written.
inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// The bytes of `path`; "<unreadable>" when it cannot be opened (a missing
// file too), so that a comparison with the bytes expected fails and says so.
inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace corvane::testsupport
