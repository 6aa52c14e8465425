#include "translation.h"

#include <QTranslator>

namespace corvane::ctl {

QString messageLanguage()
{
    // The first of these that is set and not empty decides, as for the C
    // library's LC_MESSAGES category.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (value.isEmpty())
            continue;
        return value.startsWith(QLatin1String("zh")) ? QStringLiteral("zh_CN") : QStringLiteral("en");
    }
    return QStringLiteral("en");
}

bool installTranslation(QCoreApplication &app)
{
    const QString language = messageLanguage();
    if (language == QLatin1String("en"))
        return true;
    // Built from translations/corvanectl_<language>.ts into the program.
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/corvanectl/translations/corvanectl_%1.qm").arg(language))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace corvane::ctl
