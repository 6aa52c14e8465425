#pragma once

#include <QString>

namespace corvane {

// Plain words for an errno, the same in every locale so that messages and
// logs read alike everywhere: "no space left on device", "permission
// denied". The one way this system turns an errno into text.
QString errorText(int error);

// The same words with the first letter as the C library writes it: "No
// space left on device". For the texts the duty log and the recorder's
// reports have always carried in this form.
QString errorTextAsWritten(int error);

// What a file of this type is, for a message that refuses it: "a folder",
// "a FIFO (named pipe)", "a character device". `mode` is a st_mode.
QString fileTypeText(unsigned mode);

} // namespace corvane
