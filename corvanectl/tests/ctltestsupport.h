#pragma once

// Helpers shared by the corvanectl tests: run the commands in-process or
// run the built program, and snapshot a folder to prove nothing changed.

#include "builtprogram.h"
#include "ctl.h"
#include "foldersnapshot.h"

#include <QBuffer>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <optional>

namespace corvane::ctltest {

using Result = testsupport::ProgramResult;

// Runs corvanectl's commands in this process, with `input` as standard input.
inline Result runCtl(const QStringList &args, const QByteArray &input = {},
                     std::function<std::optional<QByteArray>(const QString &)> readSecret = {})
{
    Result r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    QByteArray inputCopy = input;
    QBuffer in(&inputCopy);
    in.open(QIODevice::ReadOnly);
    ctl::Console console{out, err, &in, std::move(readSecret)};
    r.exitCode = ctl::run(args, console);
    out.flush();
    err.flush();
    return r;
}

inline QString programPath()
{
    return testsupport::builtProgram(QStringLiteral("corvanectl"));
}

using testsupport::programEnvironment;

// Runs the built program, as an administrator's shell would, in
// `workingDirectory` (empty: the test's own).
inline Result runProgram(const QStringList &args, const QByteArray &input = {},
                         const QProcessEnvironment &env = programEnvironment(),
                         const QString &workingDirectory = {})
{
    return testsupport::runBuiltProgram(QStringLiteral("corvanectl"), args, input, env, workingDirectory);
}

// Every file below `dir` with its bytes.
inline QMap<QString, QByteArray> snapshot(const QString &dir)
{
    return testsupport::snapshotFolder(dir);
}

} // namespace corvane::ctltest
