// corvanectl: the administrator's tool for corvane's data folder.
#include "ctl.h"
#include "secretprompt.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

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
    const int rc = corvane::ctl::run(arguments, console);
    out.flush();
    err.flush();
    return rc;
}
