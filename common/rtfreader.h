#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace corvane::rtf {

enum class Error {
    None,
    // A closing brace with no open group.
    GroupUnderflow,
    // The data ends inside a group, an escape or \bin data.
    UnexpectedEnd,
    // \' not followed by two hexadecimal digits.
    BadHex,
    // RTF 1.9: a control word has at most 32 letters.
    ControlWordTooLong,
};

const char *errorText(Error error);

struct Token
{
    enum class Type {
        GroupStart,
        GroupEnd,
        ControlWord,   // name, optional parameter
        ControlSymbol, // a backslash and one character that is not a letter
        HexByte,       // \'hh: one byte in the document's code page
        Text,          // a run of literal bytes, CR and LF removed
        Binary,        // the N bytes after \binN
        End,
        Failure,
    };

    Type type = Type::End;
    QByteArrayView data;   // control word name, text bytes or binary data
    bool hasParameter = false;
    int parameter = 0;     // clamped to the int range
    char symbol = 0;       // ControlSymbol
    unsigned char byte = 0; // HexByte
    Error error = Error::None;
};

// Splits an RTF byte stream into groups, control words, control symbols and
// text. It gives the tokens no meaning, except that \binN is followed by N
// bytes of binary data whatever they hold, so it reads them as one token.
// CR and LF between tokens are ignored, as RTF says.
class Tokenizer
{
public:
    explicit Tokenizer(QByteArrayView data);

    // The next token; after End or Failure it keeps returning the same.
    Token next();

    int depth() const { return m_depth; }
    qsizetype position() const { return m_pos; }

    static constexpr int MaxControlWordLength = 32;

private:
    Token fail(Error error);
    Token readControl();

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    int m_depth = 0;
    qsizetype m_pendingBinary = -1;
    Error m_error = Error::None;
};

// The plain text of an RTF document, read with a Tokenizer. Destinations
// that hold no body text (font, colour and style tables, document info,
// pictures, objects, headers and footers, every {\*...} group) are skipped.
// \par ends a paragraph: paragraphs are joined with CR LF and the final
// paragraph end adds nothing. \'hh bytes and literal text bytes are decoded
// in runs through one stateful decoder of the current font's code page (GBK
// unless the document says otherwise), so a two-byte character written as
// two escapes comes out whole. \uN and \ucN follow RTF 1.9.
//
// Reading stops at the brace that closes the document; whatever follows it
// is ignored. A document that ends before that brace, or holds a bad escape
// or an overlong control word, is not read at all: a field file cut short
// would otherwise give a wrong time or path that looks right.
struct ExtractResult
{
    std::optional<QString> text;
    Error error = Error::None;
    qsizetype errorPosition = -1;
};

ExtractResult extractText(QByteArrayView document);

// The Qt codec name for a Windows code page number, or nullptr when the
// reader does not know it.
const char *codecForCodePage(int codePage);
// The Windows code page of an RTF \fcharset value, 0 for "the document's
// own code page".
int codePageForCharset(int charset);

} // namespace corvane::rtf
