#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringView>

#include <optional>

namespace corvane::gbk {

// True when the GBK codec (code page 936, through Qt's ICU converters) is
// present and round-trips a known Chinese text. Programs check it at start.
bool available();

// Encodes to code page 936. Characters it cannot hold come out as '?' and
// clear *ok when given.
QByteArray encode(QStringView text, bool *ok = nullptr);

// True when the single character (or surrogate pair) has a GBK form.
bool canEncode(QStringView character);

QString decode(QByteArrayView bytes);

// Encodes one character at a time with its converters kept open, for
// writers that escape each character's bytes on their own.
class CharacterEncoder
{
public:
    CharacterEncoder();

    // The GBK bytes of one character (a surrogate pair counts as one), or
    // nullopt when GBK has no form that decodes back to the same character.
    std::optional<QByteArray> encode(QStringView character);

private:
    QStringEncoder m_encoder;
    QStringDecoder m_decoder;
};

} // namespace corvane::gbk
