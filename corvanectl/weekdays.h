#pragma once

#include <QString>

namespace corvane::ctl {

// A weekday as the administrator writes it: 1..7 (Sunday = 1), an English
// name or its abbreviation ("mon", "monday", any case), or a Chinese name
// ("星期一", "周一"; Sunday also "星期日", "星期天", "周日", "周天"). "today"
// is the current weekday. Returns 0 for anything else.
int parseWeekday(const QString &text);

// "星期一" for 2, and so on.
QString weekdayCaption(int weekday);

} // namespace corvane::ctl
