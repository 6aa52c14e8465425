#pragma once

#include "ctl.h"

#include <QDate>
#include <QString>

namespace corvane::ctl {

// corvanectl log: the duty log of the `days` days that end with `last`,
// oldest first, as aligned text: time, field, role, file, outcome and
// detail of each event. A day without a file is said to have nothing
// logged. Exit 0, or 1 when a day's file exists but cannot be read.
int showLog(const QString &dir, const QDate &last, int days, Console &console);

} // namespace corvane::ctl
