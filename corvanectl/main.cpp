// corvanectl: the administrator's tool for corvane's data folder.
#include "ctl.h"
#include "fileerror.h"
#include "secretprompt.h"
#include "translation.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cerrno>
#include <cstdio>

namespace {
// Qt warns on standard error when the locale's character set is not UTF-8
// (LANG=C); corvanectl writes UTF-8 whatever the locale, so the warning
// would only stand in the way of its own output.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg || type == QtDebugMsg || type == QtInfoMsg)
        return;
    std::fprintf(stderr, "corvanectl: %s\n", message.toLocal8Bit().constData());
}
} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int k = 1; k < argc; ++k)
        arguments << QString::fromLocal8Bit(argv[k]);

    // The application object holds the catalog of the user's language.
    const QtMessageHandler previousHandler = qInstallMessageHandler(quietMessages);
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(previousHandler);
    corvane::ctl::installTranslation(app);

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
            reason = file->errorString();
        if (reason.size() > 1 && reason.at(0).isUpper() && reason.at(1).isLower())
            reason[0] = reason.at(0).toLower();
        err << "corvanectl: " << corvane::ctl::outputFailureText(reason) << '\n';
        rc = corvane::ctl::Failed;
    }
    err.flush();
    return rc;
}
