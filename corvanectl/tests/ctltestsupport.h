#pragma once

// Helpers shared by the corvanectl tests: run the commands in-process or
// run the built program, and snapshot a folder to prove nothing changed.

#include "ctl.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace corvane::ctltest {

struct Result
{
    int exitCode = -1;
    QString out;
    QString err;
};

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
    return qEnvironmentVariable("CORVANE_BINARY_DIR") + QStringLiteral("/bin/corvanectl");
}

// The environment the program runs in unless a test says otherwise: the
// test's own, in English (the messages tests look for), without a data
// folder chosen by the one who runs the tests.
inline QProcessEnvironment programEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LANGUAGE"));
    env.remove(QStringLiteral("CORVANE_DATA_DIR"));
    return env;
}

// Runs the built program, as an administrator's shell would, in
// `workingDirectory` (empty: the test's own).
inline Result runProgram(const QStringList &args, const QByteArray &input = {},
                         const QProcessEnvironment &env = programEnvironment(),
                         const QString &workingDirectory = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workingDirectory.isEmpty())
        p.setWorkingDirectory(workingDirectory);
    p.start(programPath(), args);
    Result r;
    if (!p.waitForStarted(10000))
        return r;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Every file below `dir` with its bytes.
inline QMap<QString, QByteArray> snapshot(const QString &dir)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            files.insert(QDir(dir).relativeFilePath(path), f.readAll());
    }
    return files;
}

} // namespace corvane::ctltest
