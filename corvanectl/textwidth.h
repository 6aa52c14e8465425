#pragma once

#include <QString>

namespace corvane::ctl {

// How many terminal columns `text` takes: Chinese and other wide
// characters two, combining marks none, the rest one (glibc's wcwidth in
// the C.UTF-8 locale, whatever the user's locale). A control character
// counts one.
int displayWidth(const QString &text);

// `text` followed by blanks up to `width` columns.
QString padToWidth(const QString &text, int width);

} // namespace corvane::ctl
