#pragma once

#include <QString>

namespace corvane::ctl {

// The data folder a command works on, made absolute (relative names count
// from the current folder). `dirOption` is the text of --dir; without it,
// the folder the launcher starts the programs in: $CORVANE_DATA_DIR when it
// is set and not empty, else ~/Corvane.
struct DataFolder
{
    QString path;
    bool fromOption = false; // given with --dir

    static DataFolder resolve(const QString &dirOption);
    // The launcher's folder: $CORVANE_DATA_DIR, else ~/Corvane, absolute.
    static QString launcherDefault();
};

} // namespace corvane::ctl
