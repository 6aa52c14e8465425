#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace corvane::ctl {

// Shows `prompt` on the terminal and reads one line without echo. nullopt
// when there is no terminal or the read fails (end of input, interrupt).
// The terminal's echo is restored in every case, also on Ctrl-C.
std::optional<QByteArray> readSecretFromTerminal(const QString &prompt);

} // namespace corvane::ctl
