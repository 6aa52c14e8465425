#pragma once

#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <optional>

namespace corvane {
class ClockSyncSource;
}

namespace corvane::ctl {

// Where a command reads and writes. The program wires standard input,
// output and error; tests wire buffers.
struct Console
{
    QTextStream &out;
    QTextStream &err;
    QIODevice *in = nullptr; // standard input: "import -", "password --stdin"
    // Reads a line without echo after showing the prompt; nullopt when it
    // cannot (no terminal, end of input).
    std::function<std::optional<QByteArray>(const QString &prompt)> readSecret;
    // Whether the system clock is synchronised, for check; null: the
    // kernel's own word.
    const ClockSyncSource *clockSync = nullptr;
};

// Exit codes: 0 done; 1 the command failed or (check) found problems;
// 2 the command line was wrong.
enum ExitCode {
    Ok = 0,
    Failed = 1,
    Usage = 2,
};

// corvanectl [--dir DIR] COMMAND [ARGS...]; `arguments` without the program
// name.
int run(const QStringList &arguments, Console &console);

// The message for output that did not arrive, with `reason` when known:
// "cannot write to standard output: REASON".
QString outputFailureText(const QString &reason);

// The commands, callable on their own. `dir` is the data folder (the folder
// corvane runs in, which holds setup/ and the bugle-call files).
int fieldfileRead(const QString &file, Console &console);
int fieldfileWrite(const QString &file, const QString &text, Console &console);
int show(const QString &dir, int weekday, Console &console);
int exportTsv(const QString &dir, const QList<int> &weekdays, Console &console);
int importTsv(const QString &dir, QIODevice &input, const QString &inputName, Console &console);
int copyDay(const QString &dir, int from, const QList<int> &to, Console &console);
int check(const QString &dir, const QList<int> &weekdays, Console &console);
int setPassword(const QString &dir, const QString &password, Console &console);
// `dataDir` empty: the entry uses the launcher's default data folder.
int autostart(const QString &action, const QString &configHome, const QString &dataDir, Console &console);

} // namespace corvane::ctl
