#pragma once

#include <QString>

namespace corvane {

// True when the text typed into the password box unlocks manual mode for
// the stored password file text. The stored text is either the password
// itself (compared whole and exactly; the empty text when the file is
// missing) or a password hash written by the administrator's tool.
bool passwordMatches(const QString &stored, const QString &typed);

} // namespace corvane
