#include "rtfreader.h"

#include <QHash>
#include <QStringDecoder>

#include <climits>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace corvane::rtf {

// Every enumerator has its own case, so the last return is reached only for a value cast into
// Error from outside its range.
const char *errorText(Error error)
{
    switch (error) {
    case Error::None:
        return "no error";
    case Error::GroupUnderflow:
        return "closing brace without an open group";
    case Error::UnexpectedEnd:
        return "unexpected end of the document";
    case Error::BadHex:
        return "bad hexadecimal escape";
    case Error::ControlWordTooLong:
        return "control word longer than 32 letters";
    }
    return "unknown error";
}

// ---------------------------------------------------------------- tokenizer

namespace {

// Only ASCII letters count, so a byte above 127 written right after a control word, such as the
// lead byte of multi-byte text, ends the name instead of joining it.
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns -1 for any byte that is not a hex digit, which readControl turns into BadHex. Example:
// 'B' gives 11, so the escape \'b5 yields 11 * 16 + 5 = 181.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Only the view is kept: the bytes must outlive the tokenizer, because every token's data is a
// slice of them.
Tokenizer::Tokenizer(QByteArrayView data)
    : m_data(data)
{
}

// Records the error so that each later next() call returns the same Failure token. m_pos stays
// where the fault was found, and run() reports it as errorPosition.
Token Tokenizer::fail(Error error)
{
    m_error = error;
    Token token;
    token.type = Token::Type::Failure;
    token.error = error;
    return token;
}

// Order of checks: a pending \bin payload is served first, then CR and LF are skipped, then a
// brace, a backslash sequence or a literal text run is read.
Token Tokenizer::next()
{
    // Once an error is recorded, no more bytes are read.
    if (m_error != Error::None)
        return fail(m_error);

    const qsizetype size = m_data.size();
    // Set by readControl after \binN. This call returns exactly N raw bytes, braces and
    // backslashes included, without looking at them. Example: "\bin3 {}x" gives the control word,
    // then one Binary token holding "{}x".
    if (m_pendingBinary >= 0) {
        const qsizetype count = m_pendingBinary;
        m_pendingBinary = -1;
        // Comparing against the bytes left, instead of adding count to m_pos, keeps the check free
        // of overflow for a huge N.
        if (count > size - m_pos)
            return fail(Error::UnexpectedEnd);
        Token token;
        token.type = Token::Type::Binary;
        token.data = m_data.sliced(m_pos, count);
        m_pos += count;
        return token;
    }

    // CR and LF between tokens carry no meaning and are dropped; a CR or LF also ends a literal
    // text run.
    while (m_pos < size && (m_data[m_pos] == '\r' || m_data[m_pos] == '\n'))
        ++m_pos;
    // Running out of data inside an open group is an error. End is returned only at depth 0, and
    // that includes empty input, which run() turns into an empty string.
    if (m_pos >= size) {
        if (m_depth > 0)
            return fail(Error::UnexpectedEnd);
        return Token{};
    }

    Token token;
    switch (m_data[m_pos]) {
    case '{':
        ++m_pos;
        ++m_depth;
        token.type = Token::Type::GroupStart;
        return token;
    case '}':
        // A stray closing brace fails instead of driving m_depth below zero.
        if (m_depth == 0)
            return fail(Error::GroupUnderflow);
        ++m_pos;
        --m_depth;
        token.type = Token::Type::GroupEnd;
        return token;
    case '\\':
        // Everything that starts with a backslash, including \'hh and \binN, is read by
        // readControl.
        return readControl();
    default:
        break;
    }

    // A literal run takes everything up to the next backslash, brace, CR or LF, blanks included,
    // as one token.
    const qsizetype start = m_pos;
    while (m_pos < size) {
        const char c = m_data[m_pos];
        if (c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n')
            break;
        ++m_pos;
    }
    token.type = Token::Type::Text;
    token.data = m_data.sliced(start, m_pos - start);
    return token;
}

// Reads the sequence at m_pos in one of three shapes: \'hh as HexByte, a backslash plus one
// non-letter as ControlSymbol, or letters with an optional signed number as ControlWord.
Token Tokenizer::readControl()
{
    const qsizetype size = m_data.size();
    // m_pos is at the backslash.
    if (m_pos + 1 >= size)
        return fail(Error::UnexpectedEnd);
    const char first = m_data[m_pos + 1];
    Token token;

    if (first == '\'') {
        // The escape spans m_pos to m_pos + 3, so m_pos + 3 must still lie inside the data.
        if (m_pos + 3 >= size)
            return fail(Error::UnexpectedEnd);
        const int high = hexValue(m_data[m_pos + 2]);
        const int low = hexValue(m_data[m_pos + 3]);
        if (high < 0 || low < 0)
            return fail(Error::BadHex);
        m_pos += 4;
        token.type = Token::Type::HexByte;
        // Example: \'c4 gives 12 * 16 + 4 = 196.
        token.byte = static_cast<unsigned char>(high * 16 + low);
        return token;
    }

    // A non-letter after the backslash makes a two-byte control symbol. This covers \\, \{, \},
    // \~, \* and a backslash before CR or LF.
    if (!isLetter(first)) {
        m_pos += 2;
        token.type = Token::Type::ControlSymbol;
        token.symbol = first;
        return token;
    }

    const qsizetype nameStart = m_pos + 1;
    qsizetype p = nameStart;
    while (p < size && isLetter(m_data[p]))
        ++p;
    // A name longer than the limit fails instead of being cut short, so its remaining letters
    // never turn into text.
    if (p - nameStart > MaxControlWordLength)
        return fail(Error::ControlWordTooLong);
    token.type = Token::Type::ControlWord;
    token.data = m_data.sliced(nameStart, p - nameStart);

    // A minus counts only when a digit follows it. Without a digit, the '-' is left for the next
    // text token.
    const bool negative = p + 1 < size && m_data[p] == '-' && isDigit(m_data[p + 1]);
    if (negative)
        ++p;
    if (p < size && isDigit(m_data[p])) {
        // Saturate instead of overflowing: no sane parameter comes near it.
        qint64 value = 0;
        while (p < size && isDigit(m_data[p])) {
            // The value is capped at INT_MAX + 1 so that a negative parameter can still reach
            // INT_MIN exactly. Example: "-2147483648" becomes INT_MIN, while "99999999999" is
            // capped at 2147483648 and clamped to INT_MAX.
            value = std::min<qint64>(value * 10 + (m_data[p] - '0'), qint64(INT_MAX) + 1);
            ++p;
        }
        if (negative)
            value = -value;
        token.hasParameter = true;
        token.parameter = static_cast<int>(std::clamp<qint64>(value, INT_MIN, INT_MAX));
    }
    // One blank delimits the control word and belongs to it.
    if (p < size && m_data[p] == ' ')
        ++p;
    // The token now covers its name, its parameter and the one delimiting blank.
    m_pos = p;

    // Only \bin with a parameter starts binary data. A negative N is treated as 0, so the next
    // token is an empty Binary.
    if (token.data == "bin" && token.hasParameter)
        m_pendingBinary = std::max(token.parameter, 0);
    return token;
}

// ------------------------------------------------------------- code pages

const char *codecForCodePage(int codePage)
{
    // An unknown number gives nullptr. Callers use that to ignore \ansicpg and \cpg values they
    // cannot decode, and Extractor::bytes uses it to fall back to GBK.
    switch (codePage) {
    case 936:
        return "GBK";
    case 54936:
        return "GB18030";
    case 950:
        return "Big5";
    case 932:
        return "Shift_JIS";
    case 949:
        return "windows-949";
    case 874:
        return "windows-874";
    case 1250:
        return "windows-1250";
    case 1251:
        return "windows-1251";
    case 1252:
        return "windows-1252";
    case 1253:
        return "windows-1253";
    case 1254:
        return "windows-1254";
    case 1255:
        return "windows-1255";
    case 1256:
        return "windows-1256";
    case 1257:
        return "windows-1257";
    case 1258:
        return "windows-1258";
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 10000:
        return "macintosh";
    case 65001:
        return "UTF-8";
    default:
        return nullptr;
    }
}

// Every non-zero result is a code page that codecForCodePage knows, so a font's charset always
// leads to a codec. Example: \fcharset134 gives 936, which gives "GBK".
int codePageForCharset(int charset)
{
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        // 0 (ANSI), 1 (default), 2 (symbol) and the rest: the document's own
        // code page. Chinese editors mark fonts ANSI and still write GBK.
        return 0;
    }
}

// -------------------------------------------------------------- extractor

namespace {

// Groups whose content is not body text. Any group starting with \* is
// skipped as well.
bool isSkippedDestination(QByteArrayView name)
{
    // The set is built on the first call. Lookups use a string_view over the token's bytes, so no
    // string is built for each control word.
    static const std::unordered_set<std::string_view> names = {
        "aftncn", "aftnsep", "aftnsepc", "annotation", "atnauthor", "atndate",
        "atnid", "atnref", "atrfend", "atrfstart", "author", "background",
        "bkmkend", "bkmkstart", "blipuid", "buptim", "category", "colortbl",
        "colorschememapping", "comment", "company", "creatim", "datafield",
        "datastore", "do", "doccomm", "docvar", "falt", "fchars", "ffdeftext",
        "ffentrymcr", "ffexitmcr", "ffformat", "ffhelptext", "ffl", "ffname",
        "ffstattext", "filetbl", "fldinst", "footer", "footerf", "footerl",
        "footerr", "footnote", "formfield", "ftncn", "ftnsep", "ftnsepc",
        "generator", "header", "headerf", "headerl", "headerr", "hlinkbase",
        "info", "keywords", "latentstyles", "lchars", "levelnumbers",
        "leveltext", "listoverridetable", "listtable", "listtext", "manager",
        "mmathPr", "nonshppict", "object", "objalias", "objclass", "objdata",
        "objname", "objsect", "objtime", "operator", "panose", "passwordhash",
        "pgdsctbl", "pict", "picprop", "pntext", "pntxta", "pntxtb",
        "printim", "private", "protusertbl", "revtbl", "revtim", "rsidtbl",
        "rxe", "shpinst", "shppict", "sn", "sp", "stylesheet", "subject",
        "sv", "tc", "template", "themedata", "title", "txe", "userprops",
        "wgrffmtfilter", "xe", "xmlnstbl",
    };
    // The token's bytes are not NUL-terminated, so the size is passed along with the pointer.
    return names.count(std::string_view(name.data(), size_t(name.size()))) > 0;
}

// Control words that stand for one character.
char16_t characterWord(QByteArrayView name)
{
    // A name and the one character it stands for.
    struct Entry
    {
        const char *name;
        char16_t character;
    };
    static constexpr Entry entries[] = {
        {"bullet", 0x2022},  {"emdash", 0x2014}, {"emspace", 0x2003},
        {"endash", 0x2013},  {"enspace", 0x2002}, {"ldblquote", 0x201C},
        {"lquote", 0x2018},  {"ltrmark", 0x200E}, {"qmspace", 0x2005},
        {"rdblquote", 0x201D}, {"rquote", 0x2019}, {"rtlmark", 0x200F},
        {"zwj", 0x200D},     {"zwnj", 0x200C},
    };
    // A linear scan over this short table. The comparison needs the exact name, in the same case
    // and of the same length.
    for (const Entry &entry : entries) {
        if (name == entry.name)
            return entry.character;
    }
    // 0 means the word is not in the table; controlWord's if-initializer reads it as false.
    return 0;
}

class Extractor
{
public:
    explicit Extractor(QByteArrayView document)
        : m_tokenizer(document)
    {
    }

    ExtractResult run();

private:
    // Skip cannot be left from inside: controlWord and controlSymbol return at once, and nested
    // groups push and restore Skip. Only the closing brace of the group that set it ends it.
    enum class Destination {
        Body,
        FontTable,
        Skip,
    };

    struct GroupState
    {
        Destination destination = Destination::Body;
        int uc = 1;     // fallback characters after \uN
        int font = -1;  // -1: the default font
    };

    void controlWord(const Token &token);
    void controlSymbol(char symbol);
    void bytes(QByteArrayView data);
    void unicodeUnit(char16_t unit);
    void append(QStringView text);
    void appendDecoded(QStringView text);
    void paragraphEnd();
    void endRun();
    void flushSurrogate();
    int currentCodePage() const;
    QString finish();

    Tokenizer m_tokenizer;
    GroupState m_state;
    // Has one entry per open group, pushed at '{' and popped at '}'.
    std::vector<GroupState> m_stack;

    QString m_out;
    // True only while the last output is the CR LF written by paragraphEnd, which finish() then
    // removes.
    bool m_endsWithParagraph = false;
    char16_t m_pendingHigh = 0;
    int m_skipFallback = 0;

    // Document-wide settings from the header and the font table.
    int m_documentCodePage = 936;
    // Taken from \deff; it is used whenever the group has no \f of its own.
    int m_defaultFont = 0;
    // The font number of the font-table entry being read, -1 before the table's first \f.
    int m_tableFont = -1;
    // Maps a font number to a code page taken from \fcharset or \cpg. The value 0 means the
    // document's own code page.
    QHash<int, int> m_fontCodePage;

    // The byte run being decoded: one stateful decoder, so the bytes of a
    // multi-byte character may arrive in separate escapes.
    QStringDecoder m_decoder;
    // -1 matches no code page, so the first byte run always builds a decoder.
    int m_decoderCodePage = -1;
    // True while bytes have gone into m_decoder since the last endRun, so a multi-byte character
    // may still be unfinished.
    bool m_runOpen = false;
};

// On Failure, the text gathered so far is dropped: result.text stays empty, and the error and the
// tokenizer's position are returned.
ExtractResult Extractor::run()
{
    ExtractResult result;
    for (;;) {
        const Token token = m_tokenizer.next();
        switch (token.type) {
        case Token::Type::GroupStart:
            // Each brace ends the byte run and cancels any leftover fallback skipping, before the
            // group state is saved or restored.
            endRun();
            m_skipFallback = 0;
            m_stack.push_back(m_state);
            break;
        case Token::Type::GroupEnd:
            endRun();
            m_skipFallback = 0;
            // Restores the state that was saved at the matching '{'.
            if (!m_stack.empty()) {
                m_state = m_stack.back();
                m_stack.pop_back();
            }
            // Depth 0 means the outermost group has just closed. Extraction stops, and bytes after
            // it are never tokenized.
            if (m_tokenizer.depth() == 0) {
                result.text = finish();
                return result;
            }
            break;
        case Token::Type::ControlWord:
            controlWord(token);
            break;
        case Token::Type::ControlSymbol:
            controlSymbol(token.symbol);
            break;
        case Token::Type::HexByte:
            // Hex bytes outside the body, such as in the font table, are dropped without using up
            // a fallback character.
            if (m_state.destination != Destination::Body)
                break;
            if (m_skipFallback > 0) {
                --m_skipFallback;
                break;
            }
            bytes(QByteArrayView(reinterpret_cast<const char *>(&token.byte), 1));
            break;
        case Token::Type::Text: {
            if (m_state.destination != Destination::Body)
                break;
            QByteArrayView data = token.data;
            // Fallback counts bytes, not characters. Example: with 2 still to skip, the text token
            // "ABcd" loses "AB" and "cd" is decoded.
            const qsizetype skipped = std::min<qsizetype>(m_skipFallback, data.size());
            m_skipFallback -= int(skipped);
            bytes(data.sliced(skipped));
            break;
        }
        case Token::Type::Binary:
            // Picture or object data; it counts as one fallback character.
            if (m_skipFallback > 0)
                --m_skipFallback;
            break;
        case Token::Type::End:
            result.text = finish();
            return result;
        // Failure ends the loop at once; no partial text is returned.
        case Token::Type::Failure:
            result.error = token.error;
            result.errorPosition = m_tokenizer.position();
            return result;
        }
    }
}

// The order of checks matters: Skip returns first; the font table reads only \f, \fcharset, \cpg
// and nested destinations; then come body destinations, then settings that never use up fallback,
// then fallback skipping, and last the words that produce output.
void Extractor::controlWord(const Token &token)
{
    if (m_state.destination == Destination::Skip)
        return;
    const QByteArrayView name = token.data;

    if (m_state.destination == Destination::FontTable) {
        if (name == "f") {
            m_tableFont = token.parameter;
        } else if (name == "fcharset") {
            // The first \fcharset of a font wins, but a later \cpg in the same entry replaces it.
            // If \cpg comes first, \fcharset is ignored.
            if (!m_fontCodePage.contains(m_tableFont))
                m_fontCodePage.insert(m_tableFont, codePageForCharset(token.parameter));
        } else if (name == "cpg") {
            // An explicit code page outranks the character set.
            if (codecForCodePage(token.parameter))
                m_fontCodePage.insert(m_tableFont, token.parameter);
        } else if (isSkippedDestination(name)) {
            // A nested group inside the font table, such as \panose or \falt, switches only its
            // own group state to Skip. The table resumes after that group's closing brace.
            m_state.destination = Destination::Skip;
        }
        return;
    }

    // Only the current group's destination changes, so the font table ends with the closing brace
    // of its group.
    if (name == "fonttbl") {
        endRun();
        m_state.destination = Destination::FontTable;
        return;
    }
    if (isSkippedDestination(name)) {
        endRun();
        m_state.destination = Destination::Skip;
        return;
    }

    // Settings that change no text and do not stand in for a fallback
    // character.
    if (name == "uc") {
        m_state.uc = token.hasParameter ? std::max(token.parameter, 0) : 1;
        return;
    }
    if (name == "ansicpg") {
        // An \ansicpg number with no known codec keeps the previous document code page.
        if (codecForCodePage(token.parameter))
            m_documentCodePage = token.parameter;
        return;
    }
    if (name == "deff") {
        m_defaultFont = token.parameter;
        return;
    }
    if (name == "f") {
        // \f sets the font until its group ends, and \plain goes back to the default font.
        m_state.font = token.parameter;
        return;
    }
    if (name == "plain") {
        m_state.font = -1;
        return;
    }

    if (m_skipFallback > 0) {
        --m_skipFallback;
        return;
    }

    if (name == "u") {
        // N is a signed 16-bit number; values beyond it and U+0000 stand for
        // no character, but their fallback is skipped all the same.
        if (token.parameter >= -32768 && token.parameter <= 65535 && token.parameter != 0)
            unicodeUnit(static_cast<char16_t>(static_cast<quint16>(token.parameter)));
        m_skipFallback = m_state.uc;
    } else if (name == "par" || name == "sect" || name == "row") {
        // \sect and \row end a paragraph just as \par does.
        paragraphEnd();
    } else if (name == "line") {
        // \line is a break inside a paragraph: it writes CR LF without setting
        // m_endsWithParagraph, so finish() keeps a trailing one.
        append(u"\r\n");
    } else if (name == "tab" || name == "cell") {
        // \tab and \cell both become a tab, so the cells of a table row come out separated by
        // tabs.
        append(u"\t");
    } else if (const char16_t c = characterWord(name)) {
        // Words in none of these branches produce nothing.
        append(QStringView(&c, 1));
    }
}

void Extractor::controlSymbol(char symbol)
{
    if (m_state.destination == Destination::Skip)
        return;
    // This test comes before the font-table check, so an ignorable group inside the font table is
    // skipped as well.
    if (symbol == '*') {
        // An ignorable destination: nothing in it is body text.
        endRun();
        m_state.destination = Destination::Skip;
        return;
    }
    // Other symbols in the font table are ignored and do not use up fallback.
    if (m_state.destination == Destination::FontTable)
        return;
    if (m_skipFallback > 0) {
        --m_skipFallback;
        return;
    }
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        // Literal bytes of the text: they may be the second byte of a
        // multi-byte character written raw.
        bytes(QByteArrayView(&symbol, 1));
        break;
    case '~':
        append(u"\u00a0");
        break;
    case '_':
        append(u"\u2011");
        break;
    case '\r':
    case '\n':
        // A backslash before a line end stands for \par.
        paragraphEnd();
        break;
    case '\t':
        append(u"\t");
        break;
    default:
        // \- (optional hyphen), \: and \| and unknown symbols: nothing.
        break;
    }
}

// Example: with no \f in the group and \deff2, font 2 is looked up. A font with no table entry, or
// one marked with charset 0, falls back to \ansicpg, or to 936 when \ansicpg is missing.
int Extractor::currentCodePage() const
{
    const int font = m_state.font >= 0 ? m_state.font : m_defaultFont;
    const int codePage = m_fontCodePage.value(font, 0);
    return codePage != 0 ? codePage : m_documentCodePage;
}

// A code page change between bytes closes the old run first, so a lead byte in one font never
// pairs with a byte in another.
void Extractor::bytes(QByteArrayView data)
{
    if (data.isEmpty())
        return;
    const int codePage = currentCodePage();
    if (m_runOpen && codePage != m_decoderCodePage)
        endRun();
    if (codePage != m_decoderCodePage) {
        const char *codec = codecForCodePage(codePage);
        // An unknown code page, or a codec Qt cannot build, decodes as GBK. m_decoderCodePage
        // still records the requested page, so the decoder is not rebuilt for each byte.
        m_decoder = QStringDecoder(codec ? codec : "GBK");
        if (!m_decoder.isValid())
            m_decoder = QStringDecoder("GBK");
        m_decoderCodePage = codePage;
    }
    m_runOpen = true;
    // The decoder keeps an unfinished character between calls. Example: \'c4 alone gives nothing,
    // and the following \'e3 then gives the whole character.
    const QString decoded = m_decoder.decode(data);
    appendDecoded(decoded);
}

void Extractor::endRun()
{
    if (!m_runOpen)
        return;
    m_runOpen = false;
    // A NUL byte ends any multi-byte sequence still open: a lone lead byte
    // comes out as U+FFFD instead of vanishing.
    QString tail = m_decoder.decode(QByteArrayView("\0", 1));
    // The NUL itself decodes to U+0000 and is removed, so only a leftover partial character
    // produces output.
    if (tail.endsWith(QChar(u'\0')))
        tail.chop(1);
    // The next run starts with a fresh decoder state.
    m_decoder.resetState();
    appendDecoded(tail);
}

// A high surrogate with no low half becomes a single U+FFFD.
void Extractor::flushSurrogate()
{
    if (m_pendingHigh) {
        m_out += QChar(QChar::ReplacementCharacter);
        m_pendingHigh = 0;
    }
}

void Extractor::unicodeUnit(char16_t unit)
{
    endRun();
    if (QChar::isHighSurrogate(unit)) {
        // A second high half in a row turns the first one into U+FFFD.
        flushSurrogate();
        m_pendingHigh = unit;
        m_endsWithParagraph = false;
    } else if (QChar::isLowSurrogate(unit)) {
        if (m_pendingHigh) {
            m_out += QChar(m_pendingHigh);
            m_out += QChar(unit);
            m_pendingHigh = 0;
            m_endsWithParagraph = false;
        } else {
            append(u"\ufffd");
        }
    } else {
        // A unit that is not a surrogate goes through append, which first writes out any waiting
        // high half as U+FFFD.
        append(QStringView(&unit, 1));
    }
}

// Text that does not come from the byte run ends the run first, so a
// dangling lead byte cannot swallow what follows it.
void Extractor::append(QStringView text)
{
    endRun();
    appendDecoded(text);
}

// Empty text changes nothing, so an empty flush from endRun neither writes out a waiting surrogate
// nor clears m_endsWithParagraph.
void Extractor::appendDecoded(QStringView text)
{
    if (text.isEmpty())
        return;
    flushSurrogate();
    m_out += text;
    m_endsWithParagraph = false;
}

// Example: "{\rtf1 a\par b\par}" gives "a", CR LF, "b". The delimiting blanks belong to the
// control words, and finish() removes the final CR LF.
void Extractor::paragraphEnd()
{
    endRun();
    append(u"\r\n");
    m_endsWithParagraph = true;
}

// Only a paragraph end that is the very last output is removed, so two trailing \par leave one CR
// LF.
QString Extractor::finish()
{
    endRun();
    flushSurrogate();
    if (m_endsWithParagraph)
        m_out.chop(2);
    return m_out;
}

} // namespace

// The Extractor lives only for this call; the returned text owns its data and does not refer to
// the input bytes.
ExtractResult extractText(QByteArrayView document)
{
    return Extractor(document).run();
}

} // namespace corvane::rtf
