/*
 * Shows the message in a modal warning box over the active window and returns once it is closed.
 */
#include "messageboxnotice.h"

#include "messageboxconfirmation.h"

#include <QApplication>
#include <QMessageBox>

namespace corvane {

void MessageBoxNotice::tell(const QString &message)
{
    QMessageBox box(QMessageBox::Warning, MessageBoxConfirmation::applicationTitle(), message,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

} // namespace corvane
