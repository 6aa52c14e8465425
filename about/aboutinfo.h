#pragma once

#include <QString>

namespace corvane {

// What the About dialog says about the program.
namespace about {

// The title of the program, also the title of its message boxes.
QString applicationTitle();

int versionMajor();
int versionMinor();
int versionRevision();

// "关于 Corvane"
QString windowCaption();
// "版本 0.0.3": each part in plain decimal.
QString versionLine();
QString description();
QString disclaimer();

} // namespace about
} // namespace corvane
