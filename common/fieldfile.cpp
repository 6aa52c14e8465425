// Placeholder until the RTF reader and writer land.
#include "fieldfile.h"

namespace corvane {

QByteArray FieldFile::toRtf(const QString &) { return {}; }
std::optional<QString> FieldFile::parse(const QByteArray &) { return std::nullopt; }
std::optional<QString> FieldFile::read(QIODevice &) { return std::nullopt; }
std::optional<QString> FieldFile::load(const QString &) { return std::nullopt; }
bool FieldFile::save(const QString &, const QString &) { return false; }

} // namespace corvane
