#pragma once

#include "filedialog.h"

#include <memory>

class QFileDialog;

namespace corvane {

// Qt's own open-file dialog (never the desktop's native one, so it looks
// and behaves the same everywhere), kept as one object so it remembers the
// folder between uses.
class QtFileDialog final : public FileDialog
{
public:
    QtFileDialog();
    ~QtFileDialog() override;

    std::optional<QString> getOpenFileName(const QString &title, const QString &filterName,
                                           const QStringList &patterns) override;

private:
    std::unique_ptr<QFileDialog> m_dialog;
    bool m_sized = false; // fitted to its columns at the first open; the user's size stays after
};

} // namespace corvane
