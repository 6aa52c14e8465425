#pragma once

#include <QCoreApplication>
#include <QString>

namespace corvane::ctl {

// The texts corvanectl shows: messages, help and the check report, in the
// language of the catalog installed in the application (English when none
// is). What the data holds (role names such as 起床号, file names) is never
// translated.
struct Tr
{
    Q_DECLARE_TR_FUNCTIONS(corvanectl)
};

// The language corvanectl speaks, from the locale's message category as
// the C library decides it (LC_ALL, else LC_MESSAGES, else LANG): "zh_CN"
// for any Chinese locale (zh_*), else "en".
QString messageLanguage();

// Installs the catalog for messageLanguage() into `app`, embedded in the
// program; nothing for English. False when a catalog was wanted and could
// not be loaded.
bool installTranslation(QCoreApplication &app);

} // namespace corvane::ctl
