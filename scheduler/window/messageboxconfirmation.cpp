/*
 * Asks a Yes/No question in a modal box over the active window; only Yes returns true.
 */
#include "messageboxconfirmation.h"

#include <QApplication>
#include <QMessageBox>

namespace corvane {

QString MessageBoxConfirmation::applicationTitle()
{
    return QStringLiteral("Corvane");
}

bool MessageBoxConfirmation::ask(const QString &question)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), question,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    // Enter answers Yes, and Escape answers No.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace corvane
