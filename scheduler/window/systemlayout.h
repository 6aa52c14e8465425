#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

namespace corvane::systemlayout {

// Outer sizes of the main window in twips: frame, title bar and menu bar
// included.
constexpr int OuterWidth = 5220;
constexpr int CollapsedHeight = 4155;
constexpr int ExpandedHeight = 7545;

// Control rectangles in twips, relative to the client area below the menu.
QRect scheduleField(int index); // RichTextBox1_0..54, the 55 schedule fields
QRect label(int number);        // Label1..Label28 (Label18 is the clock), Label31, Label32
QRect passwordField();          // Text1, the password box
QRect command(int number);      // Command1..Command4
QRect weekdayList();            // List1, the weekday selector

// Label31, the duty line (the next call and the last outcome), lies in the
// empty band between the last bugle-call row and the music rows; Label32,
// the clock-sync warning, between the clock and the password box. Neither
// moves or covers another control.

// Captions of Label1..Label28 (Label18, the clock, has none of its own).
QString labelCaption(int number);
QString commandCaption(int number);

// The weekday selector's entries, Monday first, and the weekday number
// (1 = Sunday .. 7 = Saturday) of an entry; 0 for a text that is none.
QStringList weekdayEntries();
int weekdayForEntry(const QString &entry);
// The entry (0 = "星期一" .. 6 = "星期日") of a weekday number; -1 for none.
int entryForWeekday(int weekday);

// The main window's title for a weekday number: "星期一放号程序" for 2.
QString windowTitle(int weekday);
// "星期一" for weekday 2; empty outside 1..7.
QString weekdayName(int weekday);

// Left (or top) that centres `window` pixels in `screen` pixels; a window
// larger than the screen gets a negative offset, truncated toward zero.
int centredOffset(int screen, int window);

// Tooltips of the time fields 0..44.
QString timeFieldToolTip();
QString unusableTimeToolTip();
// True when a time field's text can ever sound or is deliberately unset:
// the placeholder or a valid hh:mm:ss, perhaps followed by spaces or line
// breaks. Anything else (the empty text, 6:30:00, " 06:30:00") never
// matches the clock.
bool isUsableTimeText(const QString &text);

} // namespace corvane::systemlayout
