#pragma once

#include "confirmation.h"

class QWidget;

namespace corvane {

// A Yes/No message box without icon, titled with the application's title.
class MessageBoxConfirmation final : public Confirmation
{
public:
    static QString applicationTitle(); // "Corvane"

    bool ask(const QString &question) override;
};

} // namespace corvane
