// corvanectl: the administrator's tool for corvane's data folder.
#include "ctl.h"
#include "fileerror.h"
#include "secretprompt.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cerrno>
#include <cstdio>

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int k = 1; k < argc; ++k)
        arguments << QString::fromLocal8Bit(argv[k]);

    QFile in;
    in.open(stdin, QIODevice::ReadOnly);
    QTextStream out(stdout);
    QTextStream err(stderr);
    corvane::ctl::Console console{out, err, &in, corvane::ctl::readSecretFromTerminal};
    int rc = corvane::ctl::run(arguments, console);
    out.flush();

    // Output that did not arrive (export > week.tsv on a full disk) is a
    // failure: a cut-off file must not look like a whole one.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (!flushed || std::ferror(stdout) || out.status() != QTextStream::Ok) {
        QString reason;
        if (!flushed)
            reason = corvane::errorText(errno);
        else if (const auto *file = qobject_cast<const QFileDevice *>(out.device()); file && file->error() != QFileDevice::NoError)
            reason = file->errorString(); // the C locale's words: no application object sets another
        if (reason.size() > 1 && reason.at(0).isUpper() && reason.at(1).isLower())
            reason[0] = reason.at(0).toLower();
        err << "corvanectl: cannot write to standard output" << (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason)
            << '\n';
        rc = corvane::ctl::Failed;
    }
    err.flush();
    return rc;
}
