#pragma once

#include <QString>

namespace corvane::handover {

// Where the window and the service of one data folder meet: a local socket
// in a folder of the user's own, never a network port.
//
// The folder is "corvane" in $XDG_RUNTIME_DIR (which systemd and logind
// make for each user, mode 0700), else "/tmp/corvane-UID". It is made mode
// 0700 when missing; a folder that is a symbolic link, belongs to another
// user or lets others in is refused. The socket's name is derived from the
// data folder's canonical path, so two folders never meet and every name
// of one folder (a link, "..") meets the same service.
struct RuntimeSocket
{
    QString path;  // the socket's full path; empty when there is none
    QString error; // why not

    static RuntimeSocket forDataFolder(const QString &dataFolder);
};

// The runtime folder alone, made and checked as above; empty with *error
// set when it cannot be used.
QString runtimeFolder(QString *error);

// Whether the peer of the connected local socket `fd` runs as this
// process's user (SO_PEERCRED).
bool peerIsSameUser(qintptr fd);

} // namespace corvane::handover
