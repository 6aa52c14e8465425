#include "instancelock.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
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
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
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
    m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        qWarning("Cannot lock %s (%s): another %s started in this folder will not be noticed.",
                 qPrintable(m_path), qPrintable(m_error), qPrintable(program));
        return;
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        if (error == EWOULDBLOCK) {
            m_state = State::HeldElsewhere;
        } else {
            m_error = QString::fromLocal8Bit(std::strerror(error));
            qWarning("Cannot lock %s (%s): another %s started in this folder will not be noticed.",
                     qPrintable(m_path), qPrintable(m_error), qPrintable(program));
        }
        return;
    }
    m_state = State::Acquired;
    // For a person looking: which process holds it. Not needed for locking.
    const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
    if (::ftruncate(m_fd, 0) == 0)
        (void)!::write(m_fd, pid.constData(), static_cast<size_t>(pid.size()));
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock; the file stays for the next start
}

QString InstanceLock::alreadyRunningMessage(const QString &program) const
{
    return QStringLiteral("%1已经在这个文件夹中运行：\n%2\n\n一个文件夹只能运行一个%1，本次启动已取消。")
        .arg(program, QDir::toNativeSeparators(m_dir));
}

} // namespace corvane
