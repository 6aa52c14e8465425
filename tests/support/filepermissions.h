#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

namespace corvane::testsupport {

// While it lives, file permissions are checked for this thread as for the
// user nobody: root reads and writes any file whatever its permissions, so
// a test of "permission denied" run as root needs this. Does nothing when
// the test does not run as root (its own permissions then apply).
class FilePermissionsOfNobody
{
public:
    FilePermissionsOfNobody()
    {
        if (::geteuid() == 0) {
            ::setfsgid(Nobody);
            ::setfsuid(Nobody);
        }
    }
    ~FilePermissionsOfNobody()
    {
        if (::geteuid() == 0) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    FilePermissionsOfNobody(const FilePermissionsOfNobody &) = delete;
    FilePermissionsOfNobody &operator=(const FilePermissionsOfNobody &) = delete;

    static constexpr unsigned Nobody = 65534;
};

} // namespace corvane::testsupport
