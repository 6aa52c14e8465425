#pragma once

#include <QString>

namespace corvane {

// Plain words for what went wrong with a file, the same in every locale so
// that messages and logs read alike everywhere: "no space left on device",
// "permission denied".
QString errorText(int error);

// What a file of this type is, for a message that refuses it: "a folder",
// "a FIFO (named pipe)", "a character device". `mode` is a st_mode.
QString fileTypeText(unsigned mode);

} // namespace corvane
