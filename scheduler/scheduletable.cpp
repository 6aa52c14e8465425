/*
 * Holds one weekday's 55 text fields, which start out as the placeholder, and supplies the fixed
 * Chinese texts around them: the placeholder, the captions and sound file names of the seven bugle
 * calls, the emergency file, and a name for each field's role. fieldRole derives that name from
 * the index alone, using the layout constants in the header.
 */
#include "scheduletable.h"

#include <QtGlobal>

namespace corvane {

namespace {
// Row order of the time grid: reveille, drill, end of drill, work call,
// rest, mess call, lights out.
const char16_t *const Captions[ScheduleTable::BugleCallCount] = {
    u"起床号", u"出操号", u"收操号", u"上班号", u"休息号", u"开饭号", u"熄灯号",
};
// Indexed by item 0..4, the numeral placed after 音乐 or 新闻 in a role name.
const char16_t *const ItemNumerals[ScheduleTable::ItemCount] = {u"一", u"二", u"三", u"四", u"五"};
} // namespace

QString ScheduleTable::placeholder()
{
    return QStringLiteral("未设定");
}

QString ScheduleTable::bugleCallCaption(int row)
{
    Q_ASSERT(row >= 0 && row < BugleCallCount);
    return QString::fromUtf16(Captions[row]);
}

QString ScheduleTable::bugleCallFile(int row)
{
    // Row 0 gives "起床号.mp3"; the caption doubles as the file name.
    return bugleCallCaption(row) + QStringLiteral(".mp3");
}

QString ScheduleTable::emergencyFile()
{
    return QStringLiteral("紧急集合号.mp3");
}

QString ScheduleTable::fieldRole(int index)
{
    if (index >= 0 && index < FirstMusicTime) {
        // Index 12: row 12 / 5 = 2 and column 12 % 5 = 2, giving "收操号 时间3" because the column is
        // shown 1-based.
        const int row = index / TimesPerCall;
        const int column = index % TimesPerCall;
        return QStringLiteral("%1 时间%2").arg(bugleCallCaption(row)).arg(column + 1);
    }
    if (index >= FirstMusicTime && index < FieldCount) {
        // Index 47: offset 12, group 2 and item 2. An even group means music, and group ≥ 2 means
        // a path, so the role is "音乐三 文件".
        const int group = (index - FirstMusicTime) / ItemCount; // 0..3
        const int item = (index - FirstMusicTime) % ItemCount;
        const QString kind = (group % 2 == 0) ? QStringLiteral("音乐") : QStringLiteral("新闻");
        const QString what = group < 2 ? QStringLiteral("时间") : QStringLiteral("文件");
        return kind + QString::fromUtf16(ItemNumerals[item]) + u' ' + what;
    }
    // Negative indices and indices of 55 or more get an empty role.
    return {};
}

ScheduleTable::ScheduleTable()
{
    m_fields.fill(placeholder());
}

const QString &ScheduleTable::field(int index) const
{
    // Q_ASSERT is compiled out of release builds, so callers must keep the index within 0..54
    // themselves.
    Q_ASSERT(isValidIndex(index));
    return m_fields[static_cast<size_t>(index)];
}

void ScheduleTable::setField(int index, const QString &text)
{
    Q_ASSERT(isValidIndex(index));
    m_fields[static_cast<size_t>(index)] = text;
}

void ScheduleTable::fillEmptyFields()
{
    // Only a truly empty string is replaced; a field of spaces is left alone.
    for (QString &text : m_fields) {
        if (text.isEmpty())
            text = placeholder();
    }
}

} // namespace corvane
