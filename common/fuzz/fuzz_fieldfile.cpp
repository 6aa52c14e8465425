// Feeds arbitrary bytes to the field-file reader. Besides crashes and
// undefined behaviour it checks that the reader never returns a lone
// surrogate and that whatever it returns is written and read back unchanged.
#include "fieldfile.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>

using corvane::FieldFile;

namespace {

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_fieldfile: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QString> text = FieldFile::parse(bytes);
    if (!text)
        return 0;

    // A lone surrogate is no character; the reader never makes one.
    for (qsizetype i = 0; i < text->size(); ++i) {
        const QChar c = text->at(i);
        if (c.isHighSurrogate()) {
            check(i + 1 < text->size() && text->at(i + 1).isLowSurrogate(), "lone high surrogate");
            ++i;
        } else {
            check(!c.isLowSurrogate(), "lone low surrogate");
        }
    }

    const QByteArray document = FieldFile::toRtf(*text);
    if (document.size() > FieldFile::MaxSize)
        return 0;
    const std::optional<QString> again = FieldFile::parse(document);
    check(again.has_value(), "a written document does not read");
    check(*again == *text, "a written document reads back different text");
    return 0;
}
