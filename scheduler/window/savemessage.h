#pragma once

#include "filewriter.h"

#include <QString>

namespace corvane {

// What the main window tells the operator when a save button's write
// failed: which file, why (in Chinese where the cause is a common one, with
// the system's own words beside it), that the files on disk and the table
// on screen are as they were, and that the button can be pressed again.
// `button` is the caption of the save button that was pressed.
QString saveFailedMessage(const QString &button, const WriteResult &result);

} // namespace corvane
