/*
 * Builds the fixed texts the About dialog shows: the program title, the three version numbers
 * taken from the CORVANE_VERSION macros, the window caption, the version line and the two long
 * texts. Each function returns a fresh QString and keeps no state, so they can be called in any
 * order.
 */
#include "aboutinfo.h"

namespace corvane::about {

namespace {

// U+3000 IDEOGRAPHIC SPACE, which the texts use to push the next sentence
// onto a line of its own.
QString ideographicSpaces(int count)
{
    return QString(count, QChar(0x3000));
}

} // namespace

QString applicationTitle()
{
    return QStringLiteral("Corvane");
}

int versionMajor()
{
    return CORVANE_VERSION_MAJOR;
}

int versionMinor()
{
    return CORVANE_VERSION_MINOR;
}

int versionRevision()
{
    return CORVANE_VERSION_PATCH;
}

QString windowCaption()
{
    return QStringLiteral("关于 ") + applicationTitle();
}

QString versionLine()
{
    // Each arg fills the lowest free marker in turn, so the numbers 0, 0 and 3 give 版本 0.0.3.
    return QStringLiteral("版本 %1.%2.%3").arg(versionMajor()).arg(versionMinor()).arg(versionRevision());
}

QString description()
{
    return QStringLiteral("应用程序描述：") + ideographicSpaces(16)
        + QStringLiteral("本试验程序是通过多媒体电脑及功放自动播放军号。可以模拟自动放号机的功能，"
                         "对暂时还没有放号机的部队非常实用，本程序对歌曲的数量和播放品质由计算机硬件决定，"
                         "一般来说PMMX200CPU、1G以上硬盘、32M内存、声卡就可满足。");
}

QString disclaimer()
{
    return QStringLiteral("敬告: ...") + ideographicSpaces(17)
        + QStringLiteral("本程序是一个测试版本，如发现任何问题，请联系程序设计人。") + ideographicSpaces(19)
        + QStringLiteral("Corvane 维护组") + ideographicSpaces(1)
        + QStringLiteral("Email corvane@example.org邮编：100000");
}

} // namespace corvane::about
