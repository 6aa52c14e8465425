#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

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

} // namespace corvane::gbk
