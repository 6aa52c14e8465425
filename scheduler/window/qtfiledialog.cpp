#include "qtfiledialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace corvane {

QtFileDialog::QtFileDialog()
    : m_dialog(std::make_unique<QFileDialog>())
{
    m_dialog->setOption(QFileDialog::DontUseNativeDialog);
    m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_dialog->setFileMode(QFileDialog::ExistingFile);
    m_dialog->setWindowModality(Qt::ApplicationModal);
}

QtFileDialog::~QtFileDialog() = default;

std::optional<QString> QtFileDialog::getOpenFileName(const QString &title, const QString &filterName,
                                                     const QStringList &patterns)
{
    m_dialog->setWindowTitle(title);
    m_dialog->setNameFilter(QStringLiteral("%1 (%2)").arg(filterName, patterns.join(u' ')));
    if (m_dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = m_dialog->selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(QFileInfo(files.first()).absoluteFilePath());
}

} // namespace corvane
