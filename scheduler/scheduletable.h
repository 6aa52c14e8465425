#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace corvane {

// The whole schedule of one weekday: 55 text fields. Times are texts and are
// never parsed; the matcher compares them whole with the clock text.
//
//   0..34   bugle-call times, field 5*r + c is time c (0..4) of call r (0..6)
//   35..39  music item 1..5 play times     45..49  their file paths
//   40..44  news item 1..5 play times      50..54  their file paths
class ScheduleTable
{
public:
    static constexpr int FieldCount = 55;
    static constexpr int BugleCallCount = 7;
    static constexpr int TimesPerCall = 5;
    static constexpr int ItemCount = 5;
    static constexpr int FirstMusicTime = 35;
    static constexpr int FirstNewsTime = 40;
    static constexpr int FirstMusicPath = 45;
    static constexpr int FirstNewsPath = 50;
    static constexpr int TimeFieldCount = 45; // fields 0..44 form the time table

    // "未设定": the text of every field that holds no value. It never equals
    // a clock text, so a field holding it never fires.
    static QString placeholder();
    // Bare file names, by bugle call row 0..6, then the emergency call.
    static QString bugleCallFile(int row);
    static QString bugleCallCaption(int row);
    static QString emergencyFile();
    // The role of field `index` in words, as the administrator's tool and
    // the duty log name it: "起床号 时间1" .. "熄灯号 时间5", "音乐一 时间",
    // "新闻一 时间", "音乐一 文件", "新闻一 文件" ...; empty for no field.
    static QString fieldRole(int index);

    static int bugleTimeIndex(int row, int column) { return TimesPerCall * row + column; }
    static int musicTimeIndex(int item) { return FirstMusicTime - 1 + item; } // item 1..5
    static int musicPathIndex(int item) { return FirstMusicPath - 1 + item; }
    static int newsTimeIndex(int item) { return FirstNewsTime - 1 + item; }
    static int newsPathIndex(int item) { return FirstNewsPath - 1 + item; }
    // The path field that a music or news time field (35..44) plays.
    static int pathIndexForTime(int timeIndex) { return timeIndex + 10; }
    static bool isTimeField(int index) { return index >= 0 && index < TimeFieldCount; }
    static bool isValidIndex(int index) { return index >= 0 && index < FieldCount; }

    ScheduleTable();

    const QString &field(int index) const;
    void setField(int index, const QString &text);

    // Every empty field becomes the placeholder; a field holding a blank is
    // not empty and stays as it is.
    void fillEmptyFields();

    // Editing of the time fields 0..44 is switched on and off as a group;
    // the path fields are always editable.
    bool timesEditable() const { return m_timesEditable; }
    void setTimesEditable(bool editable) { m_timesEditable = editable; }
    bool isEditable(int index) const { return !isTimeField(index) || m_timesEditable; }

    bool operator==(const ScheduleTable &other) const = default;

private:
    std::array<QString, FieldCount> m_fields;
    bool m_timesEditable = false;
};

} // namespace corvane
