#pragma once

class QCoreApplication;

namespace corvane {

// Qt's own texts (the buttons of message boxes, the file dialog's labels,
// buttons and file types) in Simplified Chinese, like every other text of
// the programs, whatever language the system runs in: installs Qt's Chinese
// translations ("qtbase_zh_CN" from Qt's translations folder) into `app`,
// with the few file dialog texts Qt 6.4's catalog lacks, and makes Chinese
// (China) the default locale. Call it before the first window or dialog
// exists. False, with a warning on the log and nothing changed, when the
// translations are missing (Debian package qt6-translations-l10n).
bool installChineseQtTranslations(QCoreApplication &app);

} // namespace corvane
