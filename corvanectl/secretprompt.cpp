/*
 * Reads one line from the controlling terminal without echo. It opens /dev/tty, saves its
 * settings, writes the prompt, clears ECHO but sets ECHONL so Enter still moves to a new line, and
 * reads one byte at a time up to the newline. Afterwards the saved settings and the previous
 * SIGINT, SIGTERM and SIGHUP handlers are put back. While reading, g_ttyFd and g_saved let
 * restoreAndReraise restore the settings before the signal's default action runs.
 */
#include "secretprompt.h"

#include "posixfile.h"

#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace corvane::ctl {

namespace {
int g_ttyFd = -1;
struct termios g_saved;

void restoreAndReraise(int sig)
{
    if (g_ttyFd >= 0)
        ::tcsetattr(g_ttyFd, TCSAFLUSH, &g_saved);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}
} // namespace

std::optional<QByteArray> readSecretFromTerminal(const QString &prompt)
{
    const FileDescriptor tty = openFile("/dev/tty", O_RDWR | O_CLOEXEC);
    if (!tty)
        return std::nullopt;
    const int fd = tty.get();
    struct termios saved;
    if (::tcgetattr(fd, &saved) != 0)
        return std::nullopt;
    const QByteArray promptBytes = prompt.toUtf8();
    if (::write(fd, promptBytes.constData(), promptBytes.size()) < 0)
        return std::nullopt;

    g_ttyFd = fd;
    g_saved = saved;
    auto oldInt = std::signal(SIGINT, restoreAndReraise);
    auto oldTerm = std::signal(SIGTERM, restoreAndReraise);
    auto oldHup = std::signal(SIGHUP, restoreAndReraise);
    struct termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(fd, TCSAFLUSH, &quiet);

    QByteArray line;
    bool complete = false;
    char c;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n <= 0)
            break;
        if (c == '\n') {
            complete = true;
            break;
        }
        line.append(c);
    }

    ::tcsetattr(fd, TCSAFLUSH, &saved);
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
    std::signal(SIGHUP, oldHup);
    g_ttyFd = -1;
    // Input that ends before a newline, whether by end of file or a read error, yields nullopt
    // even if bytes were read.
    if (!complete)
        return std::nullopt;
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace corvane::ctl
