#pragma once

#include <csignal>
#include <unistd.h>

namespace corvane::testsupport {

// Ends the test process with a message when the code under test blocks
// (on a FIFO, say) for longer than `seconds`, instead of hanging until the
// test runner's timeout.
class BlockGuard
{
public:
    explicit BlockGuard(unsigned seconds)
    {
        std::signal(SIGALRM, &BlockGuard::blocked);
        ::alarm(seconds);
    }
    ~BlockGuard() { ::alarm(0); }
    BlockGuard(const BlockGuard &) = delete;
    BlockGuard &operator=(const BlockGuard &) = delete;

private:
    static void blocked(int)
    {
        static const char text[] = "FAIL: the code under test blocked (on a FIFO or a device?)\n";
        const ssize_t written = ::write(STDERR_FILENO, text, sizeof text - 1);
        (void)written;
        ::_exit(3);
    }
};

} // namespace corvane::testsupport
