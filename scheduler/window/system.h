#pragma once

#include "dutyengine.h"
#include "dutystatus.h"
#include "mediapicker.h"
#include "scheduletable.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

class ClickLabel;
class ClockSyncSource;
class Confirmation;
class FileDialog;
class Notice;
class ScheduleFiles;
class WeekdayList;

// The main window: the schedule table of one weekday as 55 one-line fields,
// the clock, manual play, the editing panel and the menu. It owns the
// program's lifetime: closing it ends the program with every other window.
//
// Controls and handlers carry the names operators and maintainers know from
// the window's layout (Label18 is the clock, Command3 saves the time table),
// so each control is easy to find. The window is a view and editor of the
// duty engine (DutyEngine), which runs the schedule: every field edit writes
// straight into the engine's editor table, and counts from the next second
// on; the clock label, the title, the weekday list and the duty line show
// what the engine publishes.
//
// Below the bugle calls the duty line (Label31) says one thing at a time,
// the first that applies: which weekday a save just wrote (for a few
// seconds), in red a call or item that did not sound until the operator
// clicks the line, in red which table plays when it is not today's, that
// the times in force are not saved, what plays now and how far it has got,
// and else the next call of today and what became of the last play. Its
// tooltip holds all of them. Between the clock and the password box
// a red "时钟未同步" (Label32) warns while the system clock is known to be
// unsynchronised.
class system : public QMainWindow
{
    Q_OBJECT
public:
    // Runs the start-up sequence ("load") over `engine`, which was started
    // and must outlive the window. `notice` tells the operator when a save
    // failed.
    system(DutyEngine &engine, FileDialog &fileDialog, Confirmation &confirmation, Notice &notice,
           std::function<void()> showRecorder = {}, std::function<void()> showAbout = {},
           QWidget *parent = nullptr);
    ~system() override;
    // The clock's sync state is read from `source` now and once a minute
    // (Timer2); Label32 warns while it is unsynchronised. `source` must
    // outlive the window.
    void watchClockSync(const ClockSyncSource &source);

    // The table in the editor: the fields shown.
    const ScheduleTable &table() const { return m_engine.editor(); }
    // Which table is live, and which weekday the editor holds.
    const LiveSchedule &schedule() const { return m_engine.schedule(); }
    // The folder the data lies below.
    const QString &startDir() const { return m_engine.dataFolder(); }
    // "1" (Sunday) .. "7" (Saturday): the weekday the table in the editor
    // belongs to, which its saves write.
    QString tableWeekday() const { return QString::number(schedule().editorWeekday()); }
    int outerHeightTwips() const { return m_outerHeightTwips; }
    bool manualUnlocked() const { return m_unlocked; }

    // Controls.
    std::array<QLineEdit *, ScheduleTable::FieldCount> RichTextBox1{};
    ClickLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr,
               *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr,
               *Label9 = nullptr, *Label10 = nullptr, *Label11 = nullptr, *Label12 = nullptr,
               *Label13 = nullptr, *Label14 = nullptr, *Label15 = nullptr, *Label16 = nullptr,
               *Label17 = nullptr, *Label19 = nullptr, *Label20 = nullptr, *Label21 = nullptr,
               *Label22 = nullptr, *Label23 = nullptr, *Label24 = nullptr, *Label25 = nullptr,
               *Label26 = nullptr, *Label27 = nullptr, *Label28 = nullptr;
    QLabel *Label18 = nullptr; // the clock
    ClickLabel *Label31 = nullptr; // the duty line; a click acknowledges its alerts
    QLabel *Label32 = nullptr; // "时钟未同步" while the clock is not synchronised
    QLineEdit *Text1 = nullptr; // the password box
    QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr, *Command4 = nullptr;
    WeekdayList *List1 = nullptr;
    QAction *setupfhtime = nullptr, *setupmuiscpath = nullptr, *rwav = nullptr, *stoph = nullptr,
            *hachk = nullptr, *about = nullptr, *quit = nullptr;
    QAction *holidays = nullptr; // 节假日: the date exceptions
    QTimer Timer2; // reads the clock's sync state once a minute

    // The label with that number (1..28); Label18 is the clock.
    QLabel *label(int number) const;

    // Handlers.
    void Timer2_Timer();
    void Label_Click(int number); // Label1..Label17 manual play, Label19..Label28 pickers
    void RichTextBox1_Change(int index);
    void Text1_Change();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void List1_Click();
    void setupfhtime_Click();
    void setupmuiscpath_Click();
    void rwav_Click();
    void stoph_Click();
    void hachk_Click();
    void about_Click();
    void holidays_Click();
    void quit_Click();
    void Form_Resize();

    // How long the duty line says which weekday a save wrote; tests may
    // shorten it.
    static constexpr int SavedMessageMs = 4000;
    void setSavedMessageMs(int ms) { m_savedMessageTimer.setInterval(ms); }

    // The duty line's whole text, every state's line (Label31 shows the
    // first state's, elided to its width; the tooltip all of them).
    QString dutyLineText() const;
    DutyLine dutyLine() const;
    // A click on the duty line: the operator has seen its alerts.
    void Label31_Click();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void createMenu();
    void Form_Load();
    void passwordMatched();
    void showDutyLine();
    void showSaved(SavedTable table, int weekday);

    ScheduleFiles files() const;
    void showTable();
    void showEditorWeekday();
    void showLiveWeekday(int weekday);
    void setFieldText(int index, const QString &text);
    void setTimesEditable(bool editable);
    void markTimeField(int index);
    void setOuterHeight(int twips);
    void applyOuterSize();
    QSize frameExtra() const;
    QRect toPixels(const QRect &twips) const;

    DutyEngine &m_engine;
    const ClockSyncSource *m_clockSync = nullptr;
    Confirmation &m_confirmation;
    Notice &m_notice;
    std::function<void()> m_showRecorder;
    std::function<void()> m_showAbout;

    MediaPicker CommonDialog1;

    std::array<QLabel *, 29> m_labels{};
    QPalette m_fieldPalette;
    QPalette m_unusableFieldPalette;
    int m_outerHeightTwips = 0;
    QSize m_frameExtra;
    bool m_unlocked = false;
    bool m_inResizeRule = false;
    // Which weekday the last save wrote, while the duty line says so.
    QString m_savedMessage;
    QTimer m_savedMessageTimer;
};

} // namespace corvane
