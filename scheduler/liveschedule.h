#pragma once

#include "dateexceptions.h"
#include "schedulefiles.h"
#include "scheduletable.h"

#include <QDate>
#include <QObject>

namespace corvane {

class Clock;

// Which weekday's table is live (the one the runner matches every second
// against) and how it stands to the table in the editor, the one the main
// window shows and the operator types into.
//
// - At start, today's table is loaded into the editor, and the editor's
//   table is live: what is typed counts at once.
// - A weekday the operator chooses is loaded into the editor and becomes
//   live, until the date changes.
// - When the date changes (midnight, or the clock set to another day) the
//   new date's weekday becomes live, read afresh from its files, before its
//   first second is matched. An editor without unsaved edits shows it. An
//   editor holding unsaved edits of another weekday keeps them and its
//   weekday, so a save still writes them to that day; the live table is
//   then a table of its own, until those edits are saved (the editor shows
//   the live table again) or a weekday is chosen. Unsaved edits of the new
//   weekday itself stay in the editor and live.
//
// The window asks and shows; the decisions are made here, over the clock and
// the schedule files.
class LiveSchedule : public QObject
{
    Q_OBJECT
public:
    // `editor` is the table the window shows; both must outlive this object.
    LiveSchedule(const Clock &clock, ScheduleTable &editor, QObject *parent = nullptr);

    // Today's table is loaded from `files` into the editor and is live: the
    // table of today's date exception if it has one (nothing at all on a
    // day off), else today's weekday's.
    void start(const ScheduleFiles &files);

    // The date exceptions in force from now on. When today's changed (set,
    // another weekday, removed), today's table is decided again as at
    // midnight, for the seconds still to come.
    void setDateExceptions(const DateExceptions &dates);
    const DateExceptions &dateExceptions() const { return m_dates; }
    // Today's exception, if it has one.
    const std::optional<DateException> &todaysException() const { return m_todaysException; }
    // The date whose table is decided: today's.
    QDate date() const { return m_date; }

    // The operator chose `weekday` (1..7): its files are loaded into the
    // editor's table (a field without a file is unset, "未设定"), and it is
    // the live table from now on.
    void choose(int weekday);

    // The editor's time fields (0..44), or its file paths (45..54), were
    // written to the editor's weekday: they hold no unsaved edits now.
    void timesSaved();
    void pathsSaved();

    // The runner is about to match the second `clockText` shows: when that
    // second lies on another date than the last one, the live table changes
    // first. The editor's edits since the last second are taken over into
    // the live table when it is the editor's.
    void secondDue(const QString &clockText);

    // The table the runner matches against; the same object for the whole
    // run, its content changes.
    const ScheduleTable &live() const { return m_live; }
    int liveWeekday() const { return m_liveWeekday; }
    // Why that weekday plays: it is the date's (at start, or since the date
    // changed), or the operator chose it.
    // A date exception plays another weekday's table, or none (Off: the
    // live weekday is 0 and nothing sounds).
    enum class Reason {
        Today,
        Chosen,
        Exception,
        Off,
    };
    Reason liveReason() const { return m_liveReason; }
    // The weekday the editor's table belongs to; its saves go there.
    int editorWeekday() const { return m_editorWeekday; }
    // True while the editor's table is the live table.
    bool editorIsLive() const { return m_editorIsLive; }
    // True when the editor holds text that differs from what was last loaded
    // or saved (an emptied field and the placeholder count as the same).
    bool hasUnsavedEdits() const;

signals:
    // The live weekday changed (a choice, or a new date).
    void liveWeekdayChanged(int weekday);
    // The editor's table was replaced as a whole: loaded at start, by a
    // choice, or for a new date. The window shows it again.
    void editorReplaced();
    // Today's table was decided: at start, at a new date, or because
    // today's date exception changed.
    void todaysTableDecided();
    // Some of the editor's fields were saved to its weekday.
    void saved();

private:
    void dateChanged(const QDate &date);
    void setLiveWeekday(int weekday);
    // The live table becomes the editor's again, holding `table` of `weekday`.
    void showInEditor(const ScheduleTable &table, int weekday);
    void markSaved(int first, int last);
    ScheduleTable loadFresh(int weekday) const;

    const Clock &m_clock;
    ScheduleTable &m_editor;
    ScheduleTable m_live;
    // The editor's fields as last loaded or saved.
    ScheduleTable m_saved;
    ScheduleFiles m_files{QString()};
    QDate m_date;
    DateExceptions m_dates;
    std::optional<DateException> m_todaysException;
    int m_liveWeekday = 0;
    Reason m_liveReason = Reason::Today;
    int m_editorWeekday = 0;
    bool m_editorIsLive = true;
};

} // namespace corvane
