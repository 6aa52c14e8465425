/*
 * Wraps Qt's name-taking string converters for the GBK codec. The free functions build a fresh
 * encoder or decoder on each call, while CharacterEncoder keeps one pair open and resets it before
 * each character. available() checks that both converters exist and turn a sample into fixed bytes
 * and back, and canEncode() is encode() run on one character.
 */
#include "gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace corvane::gbk {

namespace {
// The converter names that Qt's ICU backend knows code page 936 by.
// QStringConverter::encodingForName() does not know it: use the name-taking
// constructors.
constexpr const char *CodecName = "GBK";
} // namespace

bool available()
{
    QStringEncoder encoder(CodecName);
    QStringDecoder decoder(CodecName);
    if (!encoder.isValid() || !decoder.isValid())
        return false;
    const QString sample = QStringLiteral("未设定");
    const QByteArray bytes = encoder.encode(sample);
    // Both the exact bytes and the decode back must match, so a converter that maps the sample
    // differently counts as absent.
    return bytes == QByteArray("\xce\xb4\xc9\xe8\xb6\xa8") && decoder.decode(bytes) == sample;
}

QByteArray encode(QStringView text, bool *ok)
{
    QStringEncoder encoder(CodecName);
    QByteArray bytes = encoder.encode(text);
    if (ok)
        *ok = encoder.isValid() && !encoder.hasError();
    return bytes;
}

bool canEncode(QStringView character)
{
    bool ok = false;
    encode(character, &ok);
    return ok;
}

QString decode(QByteArrayView bytes)
{
    QStringDecoder decoder(CodecName);
    return decoder.decode(bytes);
}

CharacterEncoder::CharacterEncoder()
    : m_encoder(CodecName)
    , m_decoder(CodecName)
{
}

std::optional<QByteArray> CharacterEncoder::encode(QStringView character)
{
    // Reset both so that state left by the previous character cannot change this one's bytes.
    m_encoder.resetState();
    m_decoder.resetState();
    QByteArray bytes = m_encoder.encode(character);
    if (!m_encoder.isValid() || m_encoder.hasError() || bytes.isEmpty())
        return std::nullopt;
    // Rejects characters that encode without error but decode to something else.
    if (QString(m_decoder.decode(bytes)) != character)
        return std::nullopt;
    return bytes;
}

} // namespace corvane::gbk
