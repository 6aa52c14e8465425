/*
 * Tests the RTF reader at two levels: the tokenizer, whose token stream is flattened by describe
 * into short strings and compared row by row, and extractText, whose error code and text are
 * checked on inline documents and on fixture files from the directory named by CORVANE_TEST_DATA.
 * Each fixture row also requires FieldFile::parse to give the same text as extractText. Damaged
 * fixtures must yield a matching error and no text from either reader. A last test cuts a fixture
 * at every length and checks that a partial document yields no text until its final closing brace
 * is in.
 */
#include "fieldfile.h"
#include "rtfreader.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include "optionaltostring.h"

using namespace corvane;

namespace {

// Returns an empty array when the file cannot be opened, so each caller checks for emptiness to
// tell a missing fixture from a read one.
QByteArray fixture(const QString &name)
{
    QFile file(QDir(qEnvironmentVariable("CORVANE_TEST_DATA")).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// One token as a short text, so a token stream compares as a string list.
QString describe(const rtf::Token &token)
{
    using Type = rtf::Token::Type;
    switch (token.type) {
    case Type::GroupStart:
        return "{";
    case Type::GroupEnd:
        return "}";
    case Type::ControlWord:
        // The parameter is appended only when the word carried one, so "\b" and "\b0" stay
        // distinct.
        return "\\" + QString::fromLatin1(token.data)
               + (token.hasParameter ? QString::number(token.parameter) : QString());
    case Type::ControlSymbol:
        return "sym:" + QString(QChar(token.symbol));
    case Type::HexByte:
        // The byte is printed in lowercase hex without padding, so an escape written as \'B4 is
        // described as "hex:b4".
        return "hex:" + QString::number(token.byte, 16);
    case Type::Text:
        return "text:" + QString::fromLatin1(token.data);
    case Type::Binary:
        // Binary payload is shown as hex, so braces and backslashes inside it cannot be mistaken
        // for group or control tokens.
        return "bin:" + QString::fromLatin1(token.data.toByteArray().toHex());
    case Type::End:
        return "end";
    case Type::Failure:
        return "fail:" + QString::fromLatin1(rtf::errorText(token.error));
    }
    // Reached only if the type holds a value outside the listed enumerators.
    return "?";
}

// Collects tokens up to and including the first End or Failure; the cap of 100 stops a tokenizer
// that never reaches either from looping forever, and such a run then fails as a mismatch.
QStringList tokens(const QByteArray &data)
{
    rtf::Tokenizer tokenizer(data);
    QStringList out;
    for (int i = 0; i < 100; ++i) {
        const rtf::Token token = tokenizer.next();
        out << describe(token);
        if (token.type == rtf::Token::Type::End || token.type == rtf::Token::Type::Failure)
            break;
    }
    return out;
}

// Builds the same text describe gives for a Failure token, so an expected list can name an error
// by its enum value.
QString fail(rtf::Error error)
{
    return "fail:" + QString::fromLatin1(rtf::errorText(error));
}

} // namespace

class TestRtfReader : public QObject
{
    Q_OBJECT
private slots:
    void tokenizer_separatesTokens_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("group with word and text")
            << QByteArray("{\\rtf1 ab}") << QStringList{"{", "\\rtf1", "text:ab", "}", "end"};
        // The first blank after a control word only ends it and is dropped; the second blank is
        // kept as text.
        QTest::newRow("one blank delimits, the next is text")
            << QByteArray("\\b  x") << QStringList{"\\b", "text: x", "end"};
        QTest::newRow("negative parameter")
            << QByteArray("\\u-10179?") << QStringList{"\\u-10179", "text:?", "end"};
        // A hyphen is taken as a sign only when a digit follows, so here the word ends and "-x" is
        // text.
        QTest::newRow("hyphen without digit ends the word")
            << QByteArray("\\f-x") << QStringList{"\\f", "text:-x", "end"};
        // Parameters beyond the int range clamp to its limits, 2147483647 and -2147483648, instead
        // of wrapping.
        QTest::newRow("parameter saturates")
            << QByteArray("\\fs99999999999999999999 \\fs-99999999999999")
            << QStringList{"\\fs2147483647", "\\fs-2147483648", "end"};
        QTest::newRow("hex escapes")
            << QByteArray("\\'ce\\'B4") << QStringList{"hex:ce", "hex:b4", "end"};
        QTest::newRow("control symbols")
            << QByteArray("\\\\\\{\\}\\*\\~") << QStringList{"sym:\\", "sym:{", "sym:}", "sym:*", "sym:~", "end"};
        QTest::newRow("cr and lf dropped")
            << QByteArray("a\r\nb\n\\par\r\n c")
            << QStringList{"text:a", "text:b", "\\par", "text: c", "end"};
        // The three bytes after "\bin3 " are taken raw although they are a closing brace, an
        // opening brace and a backslash; only the last brace closes the group.
        QTest::newRow("bin data may hold braces")
            << QByteArray("{\\bin3 }{\\x}") << QStringList{"{", "\\bin3", "bin:7d7b5c", "text:x", "}", "end"};
        QTest::newRow("32 letters")
            << QByteArray("\\" + QByteArray(32, 'a'))
            << QStringList{"\\" + QString(32, 'a'), "end"};
        // One letter more than the previous row fails with ControlWordTooLong before any token is
        // returned.
        QTest::newRow("33 letters")
            << QByteArray("\\" + QByteArray(33, 'a'))
            << QStringList{fail(rtf::Error::ControlWordTooLong)};
        // A closing brace with no open group fails, after the tokens before it have been returned.
        QTest::newRow("group underflow")
            << QByteArray("{}}") << QStringList{"{", "}", fail(rtf::Error::GroupUnderflow)};
        // Input that ends with a group still open fails at the end instead of returning End.
        QTest::newRow("open group at end")
            << QByteArray("{a") << QStringList{"{", "text:a", fail(rtf::Error::UnexpectedEnd)};
        QTest::newRow("bad hex") << QByteArray("\\'g0") << QStringList{fail(rtf::Error::BadHex)};
        QTest::newRow("hex cut short")
            << QByteArray("\\'c") << QStringList{fail(rtf::Error::UnexpectedEnd)};
        QTest::newRow("backslash at end")
            << QByteArray("ab\\") << QStringList{"text:ab", fail(rtf::Error::UnexpectedEnd)};
        QTest::newRow("bin cut short")
            << QByteArray("\\bin5 ab") << QStringList{"\\bin5", fail(rtf::Error::UnexpectedEnd)};
    }
    void tokenizer_separatesTokens()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, expected);
        QCOMPARE(tokens(data), expected);
    }

    // Once next has returned End or Failure, further calls return the same result; "}x" checks
    // that the "x" after an underflow is never reached.
    void tokenizer_staysAtEndAndFailure()
    {
        rtf::Tokenizer done("x");
        done.next();
        QCOMPARE(describe(done.next()), QStringLiteral("end"));
        QCOMPARE(describe(done.next()), QStringLiteral("end"));
        rtf::Tokenizer failed("}x");
        QCOMPARE(describe(failed.next()), fail(rtf::Error::GroupUnderflow));
        QCOMPARE(describe(failed.next()), fail(rtf::Error::GroupUnderflow));
    }

    void extract_document_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("text");
        // A \par closing the last paragraph adds no break, while one between paragraphs adds
        // "\r\n".
        QTest::newRow("paragraphs joined, final end adds nothing")
            << QByteArray("{\\rtf1 a\\par b\\par }") << "a\r\nb";
        // Two \par give one break for the empty paragraph; only the final \par is dropped.
        QTest::newRow("empty paragraph before the final one")
            << QByteArray("{\\rtf1 a\\par\\par}") << "a\r\n";
        QTest::newRow("only a paragraph end") << QByteArray("{\\rtf1 \\par}") << "";
        QTest::newRow("text after the last paragraph end")
            << QByteArray("{\\rtf1 a\\par b}") << "a\r\nb";
        // \pard is read as formatting, so the two runs join with no break.
        QTest::newRow("pard is no paragraph end")
            << QByteArray("{\\rtf1 a\\pard b}") << "ab";
        // A backslash followed by a line end counts as \par.
        QTest::newRow("backslash before line end is a paragraph end")
            << QByteArray("{\\rtf1 a\\\r\nb}") << "a\r\nb";
        // Unlike a final \par, a trailing \line still adds its break.
        QTest::newRow("line and tab")
            << QByteArray("{\\rtf1 a\\line b\\tab c\\line}") << "a\r\nb\tc\r\n";
        // CR and LF in the source are dropped, so a value wrapped across source lines reads back
        // whole.
        QTest::newRow("source line ends ignored")
            << QByteArray("{\\rtf1 06:\r\n30:\n00}") << "06:30:00";
        QTest::newRow("literal symbols")
            << QByteArray("{\\rtf1 C:\\\\x\\{y\\}}") << "C:\\x{y}";
        QTest::newRow("special characters")
            << QByteArray("{\\rtf1 \\emdash\\~\\lquote x\\rquote\\-}")
            << QStringLiteral("\u2014\u00a0\u2018x\u2019");
        // Unknown words are dropped together with their parameter and the blank that delimits
        // them.
        QTest::newRow("unknown control words ignored")
            << QByteArray("{\\rtf1\\foo\\bar12 x\\baz-3 y}") << "xy";
        // A group opened by \* is skipped along with every nested group and paragraph end inside
        // it.
        QTest::newRow("star destination skipped")
            << QByteArray("{\\rtf1 a{\\*\\whatever b{c}\\par}d}") << "ad";
        QTest::newRow("header and footer skipped")
            << QByteArray("{\\rtf1{\\headerl h}{\\footerf f}x}") << "x";
        // The four bytes after \bin4 include two closing braces; they are counted as data, so only
        // the brace after them ends the picture and "b" is kept.
        QTest::newRow("picture with binary data skipped")
            << QByteArray("{\\rtf1 a{\\pict\\bin4 }}{\\}b}") << "ab";
        QTest::newRow("binary data in the body skipped")
            << QByteArray("{\\rtf1 a\\bin2 xyb}") << "ab";
        QTest::newRow("font table names skipped")
            << QByteArray("{\\rtf1{\\fonttbl\\f0\\fnil Arial;\\f1\\fnil\\fcharset134 \\'cb\\'ce;}x}") << "x";
        QTest::newRow("unicode with fallback")
            << QByteArray("{\\rtf1 \\u20320?\\u22909 ?}") << QStringLiteral("你好");
        QTest::newRow("uc2 skips a two-byte fallback")
            << QByteArray("{\\rtf1\\uc2 \\u20320\\'c4\\'e3!}") << QStringLiteral("你!");
        QTest::newRow("uc0 has no fallback")
            << QByteArray("{\\rtf1\\uc0 \\u20320\\'c4\\'e3}") << QStringLiteral("你你");
        QTest::newRow("uc is scoped to its group")
            << QByteArray("{\\rtf1 {\\uc2\\u20320\\'c4\\'e3}\\u22909?x}") << QStringLiteral("你好x");
        QTest::newRow("fallback skipping stops at a group end")
            << QByteArray("{\\rtf1\\uc5 {\\u20320}ab}") << QStringLiteral("你ab");
        QTest::newRow("fallback counts an escape as one character")
            << QByteArray("{\\rtf1\\uc1 \\u20320\\'3fz}") << QStringLiteral("你z");
        // A negative parameter is read as 65536 plus the value: -10179 gives 0xD83D and -8704
        // gives 0xDE00, a high and a low surrogate that join into one character.
        QTest::newRow("surrogate pair")
            << QByteArray("{\\rtf1 \\u-10179?\\u-8704?}") << QStringLiteral("😀");
        QTest::newRow("u0 and out of range give nothing")
            << QByteArray("{\\rtf1 a\\u0?\\u70000?b}") << "ab";
        // A two-byte character may be split over escapes with a source line end between them; the
        // line end is dropped before decoding.
        QTest::newRow("two-byte character over two escapes")
            << QByteArray("{\\rtf1 \\'ce\\'b4\\'c9\r\n\\'e8}") << QStringLiteral("未设");
        QTest::newRow("escapes and raw text in one run")
            << QByteArray("{\\rtf1 \\'ce\xb4x}") << QStringLiteral("未x");
        // A lead byte with no trail byte before a paragraph end becomes U+FFFD, placed before the
        // break.
        QTest::newRow("lone lead byte before a paragraph end")
            << QByteArray("{\\rtf1 \\'ce\\par x}") << QStringLiteral("\ufffd\r\nx");
        QTest::newRow("lone lead bytes around a tab keep their order")
            << QByteArray("{\\rtf1 \\'ce\\tab\\'b4}") << QStringLiteral("\ufffd\t\ufffd");
        // Formatting words between the two bytes of one character do not flush the pending byte.
        QTest::newRow("formatting between two escapes of one character")
            << QByteArray("{\\rtf1 \\'ce\\b\\'b4}") << QStringLiteral("未");
        // A raw byte followed by an escaped backslash decodes as one two-byte character, with the
        // backslash as its trail byte.
        QTest::newRow("raw gbk bytes with an escaped backslash trail byte")
            << QByteArray("{\\rtf1 \x81\\\\}") << QStringLiteral("乗");
        QTest::newRow("field result kept, instruction skipped")
            << QByteArray("{\\rtf1{\\field{\\fldinst HYPERLINK x}{\\fldrslt y}}}") << "y";
        // Reading stops at the brace that closes the outer group; what follows is not read, even
        // unbalanced braces.
        QTest::newRow("text after the document ignored")
            << QByteArray("{\\rtf1 a}b}}{") << "a";
        // \fcharset0 names no code page of its own, so the \ansicpg one applies.
        QTest::newRow("charset 0 font uses the document code page")
            << QByteArray("{\\rtf1\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 A;}}\\f0 \\'e9}")
            << QStringLiteral("é");
        QTest::newRow("cpg outranks charset")
            << QByteArray("{\\rtf1{\\fonttbl{\\f3\\fcharset0\\cpg1251 A;}}\\f3 \\'c6}")
            << QStringLiteral("Ж");
        // \plain switches back to the font named by \deff, so the following bytes decode in that
        // font's charset.
        QTest::newRow("plain returns to the default font")
            << QByteArray("{\\rtf1\\ansicpg1252\\deff1{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset134 B;}}"
                          "\\f0 \\'e9\\plain\\'ce\\'b4}")
            << QStringLiteral("é未");
        // An unrecognized \ansicpg value decodes as GBK.
        QTest::newRow("unknown code page falls back to gbk")
            << QByteArray("{\\rtf1\\ansicpg12345 \\'ce\\'b4}") << QStringLiteral("未");
    }
    void extract_document()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, text);
        const rtf::ExtractResult result = rtf::extractText(document);
        // Each row must succeed with Error::None and give exactly the expected text.
        QCOMPARE(result.error, rtf::Error::None);
        QCOMPARE(result.text, std::optional<QString>(text));
    }

    void extract_fixture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("wordpad paragraphs")
            << "wordpad_paragraphs.rtf"
            << QStringLiteral("起床号 06:30:00\r\nD:\\音乐\\{1}.mp3\r\n한글 😀");
        QTest::newRow("word with destinations")
            << "word_destinations.rtf" << QStringLiteral("你好link\r\n你好世界");
        QTest::newRow("escape split over a line") << "split_escape.rtf" << QStringLiteral("啊啊");
        QTest::newRow("latin and chinese fonts")
            << "ansi_latin.rtf" << QStringLiteral("Café 未设定 naïve");
        QTest::newRow("32-letter control word") << "control_word_32_letters.rtf" << "text";
        QTest::newRow("extra closing braces") << "extra_closing_brace.rtf" << "06:30:00";
        QTest::newRow("deep nesting") << "deep_nesting.rtf" << "x";
        QTest::newRow("huge parameters") << "huge_parameters.rtf" << "yz";
        QTest::newRow("lone surrogates replaced")
            << "lone_surrogates.rtf" << QStringLiteral("a\ufffdb\ufffdc\ufffd");
        QTest::newRow("writer placeholder") << "writer_placeholder.time" << QStringLiteral("未设定");
        QTest::newRow("writer directory") << "writer_news.time" << "C:\\news";
    }
    void extract_fixture()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        const QByteArray document = fixture(name);
        // A missing fixture fails here by name instead of being compared as empty text.
        QVERIFY2(!document.isEmpty(), qPrintable(name));
        const rtf::ExtractResult result = rtf::extractText(document);
        QCOMPARE(result.error, rtf::Error::None);
        QCOMPARE(result.text, std::optional<QString>(text));
        // FieldFile::parse must agree with extractText on every fixture.
        QCOMPARE(FieldFile::parse(document), std::optional<QString>(text));
    }

    // A damaged document is not read at all, so loading it leaves the field
    // as it was instead of filling it with part of a time or path.
    void extract_damagedFixture_fails_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<rtf::Error>("error");
        QTest::newRow("cut short in a group") << "truncated_in_group.rtf" << rtf::Error::UnexpectedEnd;
        QTest::newRow("cut short in a hex escape") << "truncated_in_hex.rtf" << rtf::Error::UnexpectedEnd;
        QTest::newRow("cut short after a backslash")
            << "truncated_after_backslash.rtf" << rtf::Error::UnexpectedEnd;
        QTest::newRow("cut short in bin data") << "truncated_in_bin.rtf" << rtf::Error::UnexpectedEnd;
        QTest::newRow("missing closing brace") << "missing_closing_brace.time" << rtf::Error::UnexpectedEnd;
        QTest::newRow("deep nesting never closed")
            << "deep_nesting_unclosed.rtf" << rtf::Error::UnexpectedEnd;
        QTest::newRow("bad hex") << "bad_hex.rtf" << rtf::Error::BadHex;
        QTest::newRow("33-letter control word")
            << "control_word_too_long.rtf" << rtf::Error::ControlWordTooLong;
    }
    void extract_damagedFixture_fails()
    {
        QFETCH(QString, name);
        QFETCH(rtf::Error, error);
        const QByteArray document = fixture(name);
        QVERIFY2(!document.isEmpty(), qPrintable(name));
        const rtf::ExtractResult result = rtf::extractText(document);
        QCOMPARE(result.error, error);
        QVERIFY(!result.text.has_value());
        // The reported error position must lie within the document, its end included.
        QVERIFY(result.errorPosition >= 0 && result.errorPosition <= document.size());
        QVERIFY(!FieldFile::parse(document).has_value());
    }

    void extract_everyPrefixOfADocument_neverCrashes()
    {
        // Every cut of a word processor's document either fails or, once the
        // closing brace is in, reads the whole text.
        const QByteArray document = fixture("word_destinations.rtf");
        QVERIFY(!document.isEmpty());
        // Prefixes longer than the index of the last closing brace contain the whole document.
        const qsizetype closing = document.lastIndexOf('}');
        for (qsizetype n = 0; n < document.size(); ++n) {
            // A prefix of n bytes; n of 0 is not checked, and the loop stops short of the full
            // size.
            const rtf::ExtractResult result = rtf::extractText(document.first(n));
            if (n > closing)
                QCOMPARE(result.text, std::optional<QString>(QStringLiteral("你好link\r\n你好世界")));
            else if (n > 0)
                QVERIFY2(!result.text.has_value(), qPrintable(QString::number(n)));
        }
    }
};

QTEST_GUILESS_MAIN(TestRtfReader)
#include "tst_rtfreader.moc"
