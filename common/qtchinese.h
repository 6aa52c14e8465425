#pragma once

class QCoreApplication;

namespace corvane {

// Qt's own texts (the buttons of message boxes, the file dialog's labels
// and buttons) in Simplified Chinese, like every other text of the programs,
// whatever language the system runs in: installs Qt's Chinese translations
// ("qtbase_zh_CN" from Qt's translations folder) into `app`. Call it before
// the first window or dialog exists. False, with a warning on the log and
// nothing installed, when the translations are missing (Debian package
// qt6-translations-l10n).
bool installChineseQtTranslations(QCoreApplication &app);

} // namespace corvane
