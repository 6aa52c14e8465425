/*
 * Builds the text shown when a save's write fails: the button, the native path, the reason, what
 * is left on disk, and what to do next. Common errno values get Chinese words, with the system's
 * reason in brackets beside them; any other value shows the system's reason alone.
 */
#include "savemessage.h"

#include <QDir>

#include <cerrno>

namespace corvane {

namespace {

// The causes an operator can do something about, in the window's language.
QString chineseReason(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("磁盘已满");
    case EDQUOT:
        return QStringLiteral("超出了磁盘配额");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入权限");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case EIO:
        return QStringLiteral("磁盘读写出错");
    case ENOENT:
        return QStringLiteral("文件夹不存在");
    default:
        return {};
    }
}

} // namespace

QString saveFailedMessage(const QString &button, const WriteResult &result)
{
    // chineseReason returns empty for an unlisted error, so the reason falls back to
    // result.reason() alone.
    const QString chinese = chineseReason(result.error());
    const QString reason = chinese.isEmpty() ? result.reason()
                                             : QStringLiteral("%1（%2）").arg(chinese, result.reason());
    // nothingChanged chooses between "no file on disk changed" and "some files changed and cannot
    // be restored".
    const QString onDisk = result.nothingChanged()
        ? QStringLiteral("磁盘上的文件都没有改动，窗口里的内容都还在。")
        : QStringLiteral("窗口里的内容都还在，但有的文件已经改动，无法还原。");
    // Only a full disk or an exceeded quota asks for space to be freed first; any other cause asks
    // the operator to clear the problem, then press the button again.
    const QString next = (result.error() == ENOSPC || result.error() == EDQUOT)
        ? QStringLiteral("腾出磁盘空间后，再按一次“%1”。").arg(button)
        : QStringLiteral("排除问题后，再按一次“%1”。").arg(button);
    return QStringLiteral("“%1”没有成功。\n\n无法写入：%2\n原因：%3\n\n%4\n%5")
        .arg(button, QDir::toNativeSeparators(result.path()), reason, onDisk, next);
}

} // namespace corvane
