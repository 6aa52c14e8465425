#include "liveschedule.h"

#include "clock.h"
#include "clocktext.h"

namespace corvane {

namespace {

// The fill rule makes an empty field the placeholder on every save, so the
// two never count as an edit.
bool sameText(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    const QString &placeholder = ScheduleTable::placeholder();
    return (a.isEmpty() && b == placeholder) || (b.isEmpty() && a == placeholder);
}

void copyFields(const ScheduleTable &from, ScheduleTable &to, int first = 0,
                int last = ScheduleTable::FieldCount - 1)
{
    for (int i = first; i <= last; ++i) {
        // Most seconds nothing was typed: the fields share their text.
        if (!from.field(i).isSharedWith(to.field(i)) || from.field(i).size() != to.field(i).size())
            to.setField(i, from.field(i));
    }
}

} // namespace

LiveSchedule::LiveSchedule(const Clock &clock, ScheduleTable &editor, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_editor(editor)
{
}

void LiveSchedule::start(const ScheduleFiles &files)
{
    m_files = files;
    m_date = m_clock.now().date();
    m_todaysException = m_dates.forDate(m_date);
    const int own = weekdayNumber(m_date);
    const int plays = m_todaysException ? m_todaysException->weekday : own;
    // The editor holds the table that plays; on a day off, the date's own
    // weekday, for editing, while nothing plays.
    const int shown = plays == 0 ? own : plays;
    m_editorWeekday = shown;
    copyFields(loadFresh(shown), m_editor);
    m_saved = m_editor;
    m_editorIsLive = plays != 0;
    m_live = plays != 0 ? m_editor : ScheduleTable();
    m_liveWeekday = plays;
    m_liveReason = !m_todaysException ? Reason::Today : plays == 0 ? Reason::Off : Reason::Exception;
    emit editorReplaced();
    emit todaysTableDecided();
}

void LiveSchedule::setDateExceptions(const DateExceptions &dates)
{
    m_dates = dates;
    if (!m_date.isValid())
        return;
    // Today's exception set, changed or removed while running: today's
    // table is decided again, for the seconds still to come.
    const std::optional<DateException> today = m_dates.forDate(m_date);
    if (today != m_todaysException)
        dateChanged(m_date);
}

void LiveSchedule::choose(int weekday)
{
    if (weekday < 1 || weekday > 7)
        return;
    // The chosen weekday's own table: a field without a file is unset, not
    // what the editor held for another day. Copied field by field: the
    // editor keeps its editable state.
    copyFields(loadFresh(weekday), m_editor);
    m_editorWeekday = weekday;
    m_saved = m_editor;
    m_editorIsLive = true;
    m_live = m_editor;
    m_liveReason = Reason::Chosen;
    emit editorReplaced();
    setLiveWeekday(weekday);
}

void LiveSchedule::timesSaved()
{
    markSaved(0, ScheduleTable::TimeFieldCount - 1);
}

void LiveSchedule::pathsSaved()
{
    markSaved(ScheduleTable::FirstMusicPath, ScheduleTable::FieldCount - 1);
}

void LiveSchedule::markSaved(int first, int last)
{
    copyFields(m_editor, m_saved, first, last);
    // The edits of the other day are on disk now: the editor shows what
    // plays again (on a day off nothing plays, and it stays as it is).
    if (!m_editorIsLive && !hasUnsavedEdits() && m_liveReason != Reason::Off)
        showInEditor(m_live, m_liveWeekday);
    emit saved();
}

bool LiveSchedule::hasUnsavedEdits() const
{
    for (int i = 0; i < ScheduleTable::FieldCount; ++i) {
        if (!sameText(m_editor.field(i), m_saved.field(i)))
            return true;
    }
    return false;
}

void LiveSchedule::secondDue(const QString &clockText)
{
    const QDate date = dateOfClockText(m_clock.now(), clockText);
    if (date.isValid() && date != m_date)
        dateChanged(date);
    if (m_editorIsLive)
        copyFields(m_editor, m_live);
}

void LiveSchedule::dateChanged(const QDate &date)
{
    m_date = date;
    m_todaysException = m_dates.forDate(date);
    const int own = weekdayNumber(date);
    if (m_todaysException && m_todaysException->isOff()) {
        // Nothing plays today. The editor shows the date's own weekday,
        // unless it holds unsaved edits, which stay for their weekday.
        if (!hasUnsavedEdits())
            showInEditor(loadFresh(own), own);
        m_live = ScheduleTable();
        m_editorIsLive = false;
        m_liveReason = Reason::Off;
        setLiveWeekday(0);
        emit todaysTableDecided();
        return;
    }
    const int weekday = m_todaysException ? m_todaysException->weekday : own;
    if (weekday == m_editorWeekday && hasUnsavedEdits()) {
        // The operator is editing the new day's table itself: those edits play.
        copyFields(m_editor, m_live);
        m_editorIsLive = true;
    } else if (!hasUnsavedEdits()) {
        showInEditor(loadFresh(weekday), weekday);
    } else {
        // Unsaved edits of another day stay in the editor, for its weekday.
        m_live = loadFresh(weekday);
        m_editorIsLive = false;
    }
    m_liveReason = m_todaysException ? Reason::Exception : Reason::Today;
    setLiveWeekday(weekday);
    emit todaysTableDecided();
}

void LiveSchedule::showInEditor(const ScheduleTable &table, int weekday)
{
    // Copied field by field: the editor keeps its editable state.
    copyFields(table, m_editor);
    m_editorWeekday = weekday;
    m_saved = m_editor;
    m_live = m_editor;
    m_editorIsLive = true;
    emit editorReplaced();
}

void LiveSchedule::setLiveWeekday(int weekday)
{
    if (weekday == m_liveWeekday)
        return;
    m_liveWeekday = weekday;
    emit liveWeekdayChanged(weekday);
}

ScheduleTable LiveSchedule::loadFresh(int weekday) const
{
    // A new day starts from a table of placeholders, as at start: a field
    // without a file is not set, whatever the day before held there.
    ScheduleTable table;
    m_files.loadDay(table, weekday);
    return table;
}

} // namespace corvane
