#pragma once

#include "ctl.h"

namespace corvane::ctl {

// `show --week`: the seven weekdays side by side, Sunday first, one row a
// field (its role, then its text on each day), the columns padded by
// display width so Chinese lines up in a terminal. Fields whose file is
// missing show "未设定"; one that cannot be read shows a mark and is
// reported (exit 1).
int showWeek(const QString &dir, Console &console);

} // namespace corvane::ctl
