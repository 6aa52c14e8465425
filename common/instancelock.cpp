#include "instancelock.h"

#include "fileerror.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace corvane {

InstanceLock::InstanceLock(const QString &dir, const QString &program)
    : m_program(program)
    , m_dir(dir)
    , m_path(QDir(dir).filePath(QStringLiteral(".%1.lock").arg(program)))
{
    acquire(program);
}

void InstanceLock::release()
{
    m_file.reset();
    m_state = State::Unavailable;
}

bool InstanceLock::tryAgain()
{
    if (m_state == State::Acquired)
        return true;
    m_error.clear();
    acquire(m_program);
    return m_state == State::Acquired;
}

void InstanceLock::acquire(const QString &program)
{
    const QByteArray name = QFile::encodeName(m_path);
    // Not inherited by the programs this one starts: the lock must end
    // with this process.
    FileDescriptor file = openFile(name, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (!file) {
        m_error = errorText(errno);
        qWarning("Cannot lock %s (%s): another %s started in this folder will not be noticed.",
                 qPrintable(m_path), qPrintable(m_error), qPrintable(program));
        return;
    }
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            m_state = State::HeldElsewhere;
        } else {
            m_error = errorText(error);
            qWarning("Cannot lock %s (%s): another %s started in this folder will not be noticed.",
                     qPrintable(m_path), qPrintable(m_error), qPrintable(program));
        }
        return;
    }
    m_state = State::Acquired;
    // For a person looking: which process holds it. Not needed for locking.
    const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
    if (::ftruncate(file.get(), 0) == 0)
        (void)writeAllAt(file.get(), pid, 0);
    // Held until this object goes: closing it releases the lock; the file
    // stays for the next start.
    m_file = std::move(file);
}

InstanceLock::~InstanceLock() = default;

QString InstanceLock::alreadyRunningMessage(const QString &program) const
{
    return QStringLiteral("%1已经在这个文件夹中运行：\n%2\n\n一个文件夹只能运行一个%1，本次启动已取消。")
        .arg(program, QDir::toNativeSeparators(m_dir));
}

} // namespace corvane
