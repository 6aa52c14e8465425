/*
 * Gives each control of the main window its rectangle in twips and its caption, and converts
 * between the weekday selector's Monday-first entries and weekday numbers 1 (Sunday) to 7
 * (Saturday). The label rectangles and captions use the same label number ranges, so one number
 * picks both. Rectangles come from fixed tops or from a 240-twip row pitch. weekdayName and
 * windowTitle go through entryForWeekday, so a number outside 1..7 gives an empty string.
 */
#include "systemlayout.h"

#include "clocktext.h"
#include "scheduletable.h"

#include <array>

namespace corvane::systemlayout {

namespace {
constexpr int FieldWidth = 855;
constexpr int FieldHeight = 270;
constexpr int PathWidth = 4215;
// Each field row starts 240 twips below the one above it, even though a field is 270 twips tall.
constexpr int RowPitch = 240;
constexpr int LabelWidth = 735;
constexpr int LabelHeight = 255;

constexpr std::array<int, 7> BugleLabelTops = {130, 377, 624, 871, 1118, 1365, 1610};
constexpr std::array<int, 5> ItemLabelTops = {2160, 2405, 2650, 2895, 3140};
// Label19..Label23 (music pickers, listed bottom-up) and Label24..Label28.
constexpr std::array<int, 5> MusicPickerTops = {4575, 4335, 4095, 3840, 3600};
// Listed bottom-up like the music pickers: Label24 at 5895 sits beside the fifth news path field
// (index 54, top 5880), and Label28 sits beside the first.
constexpr std::array<int, 5> NewsPickerTops = {5895, 5655, 5415, 5160, 4920};

const char16_t *const ItemCaptions[5] = {u"一", u"二", u"三", u"四", u"五"};
} // namespace

QRect scheduleField(int index)
{
    // Indices 0..34 form seven rows of five time fields. For example, index 12 is in column 2 and
    // row 2, so it gets left 840+1680=2520 and top 120+480=600.
    if (index < 35)
        return {840 + 840 * (index % 5), 120 + RowPitch * (index / 5), FieldWidth, FieldHeight};
    if (index < 40)
        return {840, 2160 + RowPitch * (index - 35), FieldWidth, FieldHeight};
    if (index < 45)
        return {2520, 2160 + RowPitch * (index - 40), FieldWidth, FieldHeight};
    // Indices 45..54 are the music and news path fields, so they use the wide PathWidth.
    if (index < 50)
        return {840, 3600 + RowPitch * (index - 45), PathWidth, FieldHeight};
    return {840, 4920 + RowPitch * (index - 50), PathWidth, FieldHeight};
}

QRect label(int number)
{
    if (number >= 1 && number <= 7)
        return {120, BugleLabelTops[number - 1], LabelWidth, LabelHeight};
    if (number >= 8 && number <= 12)
        return {120, ItemLabelTops[number - 8], LabelWidth, LabelHeight};
    if (number >= 13 && number <= 17)
        return {1800, ItemLabelTops[number - 13], LabelWidth, LabelHeight};
    if (number == 18)
        return {3600, 2160, 1455, 375};
    if (number >= 19 && number <= 23)
        return {120, MusicPickerTops[number - 19], LabelWidth, LabelHeight};
    if (number >= 24 && number <= 28)
        return {120, NewsPickerTops[number - 24], LabelWidth, LabelHeight};
    if (number == 31)
        return {120, 1880, 4935, 270};
    if (number == 32)
        return {3480, 2535, 1575, 210};
    // Any other number, such as 29 or 30, gets an empty rectangle.
    return {};
}

QRect passwordField()
{
    return {3480, 2745, 1575, 270};
}

QRect command(int number)
{
    switch (number) {
    case 1:
        return {3480, 3000, 1575, 375};
    case 2:
        return {3960, 6360, 1095, 375};
    case 3:
        return {2820, 6360, 1095, 375};
    case 4:
        return {1680, 6360, 1095, 375};
    }
    return {};
}

QRect weekdayList()
{
    return {120, 6360, 1455, 390};
}

QString labelCaption(int number)
{
    if (number >= 1 && number <= 7)
        return ScheduleTable::bugleCallCaption(number - 1);
    if (number >= 8 && number <= 12)
        return QStringLiteral("音乐") + QString::fromUtf16(ItemCaptions[number - 8]);
    if (number >= 13 && number <= 17)
        return QStringLiteral("新闻") + QString::fromUtf16(ItemCaptions[number - 13]);
    // The caption index is reversed to match the bottom-up tops: Label23 (top 3600, level with
    // field 45) reads 音乐一, and Label19 reads 音乐五.
    if (number >= 19 && number <= 23)
        return QStringLiteral("音乐") + QString::fromUtf16(ItemCaptions[23 - number]);
    if (number >= 24 && number <= 28)
        return QStringLiteral("新闻") + QString::fromUtf16(ItemCaptions[28 - number]);
    return {};
}

QString commandCaption(int number)
{
    switch (number) {
    case 1:
        return QStringLiteral("紧急集合号");
    case 2:
        return QStringLiteral("取消");
    case 3:
        return QStringLiteral("存储时间表");
    case 4:
        return QStringLiteral("存储音乐表");
    }
    return {};
}

QStringList weekdayEntries()
{
    return {QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
            QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"),
            QStringLiteral("星期日")};
}

int weekdayForEntry(const QString &entry)
{
    const int position = weekdayEntries().indexOf(entry);
    // Text that matches no entry, including the empty string, gives 0, and entryForWeekday turns 0
    // back into -1.
    if (position < 0)
        return 0;
    // Monday (entry 0) is weekday 2; Sunday (entry 6) is weekday 1.
    return (position + 1) % 7 + 1;
}

int entryForWeekday(int weekday)
{
    if (weekday < 1 || weekday > 7)
        return -1;
    // Weekday 2 gives 7%7=0 (星期一), and weekday 7 gives 12%7=5 (星期六).
    return (weekday + 5) % 7; // Sunday (1) is the last entry
}

QString weekdayName(int weekday)
{
    const int entry = entryForWeekday(weekday);
    // The -1 check keeps at() inside the seven entries.
    return entry < 0 ? QString() : weekdayEntries().at(entry);
}

QString windowTitle(int weekday)
{
    const int entry = entryForWeekday(weekday);
    if (entry < 0)
        return {};
    return weekdayEntries().at(entry) + QStringLiteral("放号程序");
}

int centredOffset(int screen, int window)
{
    // A screen of 1920 and a window of 1000 give 460.
    return (screen - window) / 2;
}

QString timeFieldToolTip()
{
    return QStringLiteral("设置时间　24小时制　如06:30:00");
}

QString unusableTimeToolTip()
{
    return QStringLiteral("此时间写法无效，永远不会放号　请按24小时制填写　如06:30:00");
}

bool isUsableTimeText(const QString &text)
{
    // The placeholder passes as a deliberate unset value. Any other text counts as usable only
    // when clockTextOfField finds a clock time in it.
    return text == ScheduleTable::placeholder() || !clockTextOfField(text).isEmpty();
}

} // namespace corvane::systemlayout
