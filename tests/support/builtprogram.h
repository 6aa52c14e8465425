#pragma once

// Runs one of the system's built programs (bin/ of the build tree) as an
// administrator's shell would: arguments, standard input, an environment,
// a working folder; the exit code and both outputs come back.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace corvane::testsupport {

struct ProgramResult
{
    // -1 when the program did not start, crashed or did not end in time.
    int exitCode = -1;
    QString out;
    QString err;
};

// The path of the built program `name` ("corvanectl").
inline QString builtProgram(const QString &name)
{
    return qEnvironmentVariable("CORVANE_BINARY_DIR") + QStringLiteral("/bin/") + name;
}

// The environment a program runs in unless a test says otherwise: the
// test's own, in English (the messages tests look for, whatever the locale
// of the one who runs them), without a data folder chosen by that person.
inline QProcessEnvironment programEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("LANGUAGE"));
    env.remove(QStringLiteral("CORVANE_DATA_DIR"));
    return env;
}

// Runs the built program `name` to its end (a minute at the most) in
// `workingDirectory` (empty: the test's own).
inline ProgramResult runBuiltProgram(const QString &name, const QStringList &args, const QByteArray &input = {},
                                     const QProcessEnvironment &env = programEnvironment(),
                                     const QString &workingDirectory = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workingDirectory.isEmpty())
        p.setWorkingDirectory(workingDirectory);
    p.start(builtProgram(name), args);
    ProgramResult r;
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

} // namespace corvane::testsupport
