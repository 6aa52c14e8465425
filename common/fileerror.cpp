#include "fileerror.h"

#include <sys/stat.h>

#include <cstring>

namespace corvane {

QString errorTextAsWritten(int error)
{
    // strerrordesc_np gives the C locale's text whatever the locale is.
    const char *text = ::strerrordesc_np(error);
    if (!text)
        return QStringLiteral("error %1").arg(error);
    return QString::fromLatin1(text);
}

QString errorText(int error)
{
    QString words = errorTextAsWritten(error);
    // "No space left on device" reads inside a sentence as lower case; keep
    // abbreviations such as "I/O error" as they are.
    if (words.size() > 1 && words.at(0).isUpper() && words.at(1).isLower())
        words[0] = words.at(0).toLower();
    return words;
}

QString fileTypeText(unsigned mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG:
        return QStringLiteral("a regular file");
    case S_IFDIR:
        return QStringLiteral("a folder");
    case S_IFIFO:
        return QStringLiteral("a FIFO (named pipe)");
    case S_IFCHR:
        return QStringLiteral("a character device");
    case S_IFBLK:
        return QStringLiteral("a block device");
    case S_IFSOCK:
        return QStringLiteral("a socket");
    case S_IFLNK:
        return QStringLiteral("a symbolic link");
    default:
        return QStringLiteral("a special file");
    }
}

} // namespace corvane
