#include "qtchinese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace corvane {

namespace {

// Qt 6.4 moved the file dialog's type names ("Folder", "Drive") to a class
// its Chinese catalog does not know yet; this fills that gap. Asked after
// Qt's catalog, it answers only what that one leaves in English.
class FileTypeNames final : public QTranslator
{
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        if (qstrcmp(sourceText, "Folder") == 0)
            return QStringLiteral("文件夹");
        if (qstrcmp(sourceText, "Drive") == 0)
            return QStringLiteral("驱动器");
        return {};
    }
};

} // namespace

bool installChineseQtTranslations(QCoreApplication &app)
{
    auto *qtbase = new QTranslator(&app);
    if (!qtbase->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qtbase;
        qWarning("Qt's Chinese translations (qtbase_zh_CN, package qt6-translations-l10n) are "
                 "missing: dialog buttons show in English.");
        return false;
    }
    // Texts Qt takes from locale data (the names of file types) follow too.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // The translator installed last is asked first: Qt's catalog, then the
    // gap filler.
    QCoreApplication::installTranslator(new FileTypeNames(&app));
    return QCoreApplication::installTranslator(qtbase);
}

} // namespace corvane
