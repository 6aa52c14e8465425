#include "qtchinese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace corvane {

bool installChineseQtTranslations(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        qWarning("Qt's Chinese translations (qtbase_zh_CN, package qt6-translations-l10n) are "
                 "missing: dialog buttons show in English.");
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace corvane
