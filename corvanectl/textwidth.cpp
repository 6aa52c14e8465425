#include "textwidth.h"

#include <QList>

#include <clocale>
#include <cwchar>
#include <locale.h>

namespace corvane::ctl {

namespace {
// The C.UTF-8 locale of glibc, made once; its wcwidth knows the East Asian
// widths whatever locale the program runs in.
locale_t utf8Locale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    return locale;
}
} // namespace

int displayWidth(const QString &text)
{
    const locale_t locale = utf8Locale();
    const locale_t previous = locale ? uselocale(locale) : locale_t(nullptr);
    int width = 0;
    for (const char32_t c : text.toUcs4()) {
        const int w = locale ? ::wcwidth(wchar_t(c)) : 1;
        width += w < 0 ? 1 : w;
    }
    if (locale)
        uselocale(previous);
    return width;
}

QString padToWidth(const QString &text, int width)
{
    const int missing = width - displayWidth(text);
    return missing > 0 ? text + QString(missing, u' ') : text;
}

} // namespace corvane::ctl
