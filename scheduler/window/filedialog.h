#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// An open-file dialog shown modally. Returns the full path of the chosen
// file, or nullopt when the user cancelled.
class FileDialog
{
public:
    virtual ~FileDialog() = default;
    virtual std::optional<QString> getOpenFileName(const QString &title, const QString &filterName,
                                                   const QStringList &patterns) = 0;
};

} // namespace corvane
