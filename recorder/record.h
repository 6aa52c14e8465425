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

    QListWidget *List1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QFrame *Line1 = nullptr;
    QLineEdit *Text2 = nullptr;
    QLabel *Label1 = nullptr;
    MMControlBar *MMControl1 = nullptr;
    QLabel *Label2 = nullptr; // absent (null) in the standalone variant
    QLineEdit *RichTextBox1 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;
    ClockTicker *Timer1 = nullptr;

    void Form_Load();
    void Timer1_Timer(const QString &clockText);
    void Label1_Change();
    void RichTextBox1_Change(const QString &text);
    void Command1_Click();
    void List1_Click(int row);
    void Command2_Click();
    void Command3_Click();
    void Command2_MouseMove();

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
