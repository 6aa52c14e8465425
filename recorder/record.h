#pragma once

#include "recordercontroller.h"
#include "recordervariant.h"

#include <QPalette>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace corvane {

class Clock;
class ClockTicker;
class MMControlBar;
class RecorderCommands;

// The recorder window: a programme list, start and end time, the clock, the
// recorder bar, the recording folder and the buttons "确定", "存储" and
// "不存储". The window only shows and forwards; RecorderController holds
// the behaviour. The same class, given another variant, is the standalone
// program's window (Form1).
class record : public QWidget
{
    Q_OBJECT
public:
    // The main program's recorder window; path.dat lies in `startDir`.
    record(RecorderCommands &recorder, const Clock &clock, const QString &startDir,
           QWidget *parent = nullptr);
    ~record() override;

    RecorderController &controller() { return m_controller; }
    // The window's outer size as laid out, in twips.
    QSize outerSizeTwips() const;

    // Controls; each one's objectName is the name the README's map, the
    // screenshots and the tests use for it (given after each).
    QListWidget *programmeList = nullptr;   // List1
    QLineEdit *startTimeField = nullptr;    // Text1
    QFrame *separatorLine = nullptr;        // Line1
    QLineEdit *endTimeField = nullptr;      // Text2
    QLabel *clockLabel = nullptr;           // Label1
    MMControlBar *recorderBar = nullptr;    // MMControl1
    QLabel *folderLabel = nullptr;          // Label2; absent (null) in the standalone variant
    QLineEdit *folderField = nullptr;       // RichTextBox1: the recording folder
    QPushButton *confirmFolderButton = nullptr; // Command1: 确定
    QPushButton *saveButton = nullptr;      // Command2: 存储
    QPushButton *discardButton = nullptr;   // Command3: 不存储
    ClockTicker *clockTicker = nullptr;     // sets the clock label each second

    // Handlers.
    void loadRecordingFolder();
    void showClockText(const QString &clockText);
    void onClockTextChanged();
    void onFolderEdited(const QString &text);
    void onConfirmFolderClicked();
    void onProgrammeChosen(int row);
    void onSaveClicked();
    void onDiscardClicked();
    void onMouseOverSave();

protected:
    record(const RecorderVariant &variant, RecorderCommands &recorder, const Clock &clock,
           const QString &pathFile, QWidget *parent);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void layoutControls();
    void refresh();

    RecorderController m_controller;
    QPalette m_timePalette;
    QPalette m_unusableTimePalette; // pink: a time that never matches the clock
    qreal m_dpi = 96.0;
    bool m_centred = false;
};

// The standalone recorder program's window: the recorder window in its
// simpler variant. path.dat is `pathFile` and is never written.
class Form1 : public record
{
    Q_OBJECT
public:
    Form1(RecorderCommands &recorder, const Clock &clock, const QString &pathFile,
          const QString &initialPathText, QWidget *parent = nullptr);
};

} // namespace corvane
