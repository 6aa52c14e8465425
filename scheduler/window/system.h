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
// Members and handlers say what each control is (clockLabel,
// onSaveTimesClicked); each control's objectName is the name operators and
// maintainers know from the window's layout (Label18 is the clock, Command3
// saves the time table), so the README's map still finds it.
//
// The window is a view and editor of the duty engine (DutyEngine), which
// runs the schedule: every field edit writes straight into the engine's
// editor table, and counts from the next second on; the clock label, the
// title, the weekday list and the duty line show what the engine publishes.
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
    // Runs the start-up sequence (showStartState) over `engine`, which was started
    // and must outlive the window. `notice` tells the operator when a save
    // failed.
    system(DutyEngine &engine, FileDialog &fileDialog, Confirmation &confirmation, Notice &notice,
           std::function<void()> showRecorder = {}, std::function<void()> showAbout = {},
           QWidget *parent = nullptr);
    ~system() override;
    // The clock's sync state is read from `source` now and once a minute
    // (clockSyncTimer); Label32 warns while it is unsynchronised. `source` must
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

    // Controls; each one's objectName is the name the README's map and the
    // screenshots use for it (given after each).
    std::array<QLineEdit *, ScheduleTable::FieldCount> scheduleFields{}; // RichTextBox1_0..54
    // Label1..Label17: the seven bugle calls, music one to five and news one
    // to five, each played by hand in manual mode.
    std::array<ClickLabel *, 17> manualPlayLabels{};
    // Label19..Label28: each opens the file picker for a music or news file.
    std::array<ClickLabel *, 10> filePickerLabels{};
    QLabel *clockLabel = nullptr;        // Label18
    ClickLabel *dutyLineLabel = nullptr; // Label31; a click acknowledges its alerts
    QLabel *clockSyncLabel = nullptr;    // Label32: "时钟未同步" while the clock is not synchronised
    QLineEdit *passwordField = nullptr;  // Text1
    QPushButton *emergencyButton = nullptr;  // Command1: 紧急集合号
    QPushButton *cancelEditButton = nullptr; // Command2: 取消
    QPushButton *saveTimesButton = nullptr;  // Command3: 存储时间表
    QPushButton *saveMusicButton = nullptr;  // Command4: 存储音乐表
    WeekdayList *weekdayList = nullptr;      // List1
    // The menu.
    QAction *editTimesAction = nullptr;      // setupfhtime: 放号时间
    QAction *editMusicAction = nullptr;      // setupmuiscpath: 音乐位置
    QAction *recorderAction = nullptr;       // rwav: 录音
    QAction *stopAction = nullptr;           // stoph: 停号
    QAction *manualModeAction = nullptr;     // hachk: 手动
    QAction *dateExceptionsAction = nullptr; // holidays: 节假日, the date exceptions
    QAction *aboutAction = nullptr;          // about: 关于
    QAction *quitAction = nullptr;           // quit: 退出
    QTimer clockSyncTimer; // reads the clock's sync state once a minute

    // The label with that number (1..28); Label18 is the clock.
    QLabel *label(int number) const;

    // Handlers.
    void readClockSync();
    void onLabelClicked(int number); // Label1..Label17 manual play, Label19..Label28 pickers
    void onFieldEdited(int index);
    void onPasswordEdited();
    void onEmergencyClicked();
    void onCancelEditClicked();
    void onSaveTimesClicked();
    void onSaveMusicClicked();
    void onWeekdayChosen();
    void onEditTimesTriggered();
    void onEditMusicTriggered();
    void onRecorderTriggered();
    void onStopTriggered();
    void onManualModeTriggered();
    void onAboutTriggered();
    void onDateExceptionsTriggered();
    void onQuitTriggered();
    // The resize rule: the size is held and the window centred on its screen.
    void keepSizeAndCentre();

    // How long the duty line says which weekday a save wrote; tests may
    // shorten it.
    static constexpr int SavedMessageMs = 4000;
    void setSavedMessageMs(int ms) { m_savedMessageTimer.setInterval(ms); }

    // The duty line's whole text, every state's line (Label31 shows the
    // first state's, elided to its width; the tooltip all of them).
    QString dutyLineText() const;
    DutyLine dutyLine() const;
    // A click on the duty line: the operator has seen its alerts.
    void onDutyLineClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void createMenu();
    void showStartState();
    void unlockManualMode();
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

    MediaPicker m_mediaPicker;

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
