#include "system.h"

#include "clicklabel.h"
#include "clocksync.h"
#include "confirmation.h"
#include "datesdialog.h"
#include "dutystatus.h"
#include "images.h"
#include "manualplay.h"
#include "notice.h"
#include "savemessage.h"
#include "schedulefiles.h"
#include "systemlayout.h"
#include "twips.h"
#include "weekdaylist.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>

namespace corvane {

namespace {

// The fields and captions are drawn in a 9-point Song face, the clock in a
// 15-point bold Hei face; each falls back to a CJK face that is installed.
QFont captionFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Droid Sans Fallback")});
    font.setPointSize(9);
    return font;
}

QFont clockFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("SimHei"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Droid Sans Fallback")});
    font.setPointSize(15);
    font.setBold(true);
    return font;
}

const QColor UnusableTimeBase(255, 200, 200);
const QColor WarningText(200, 0, 0);

// The largest size up to the font's own at which a line of text fits
// `heightPx` pixels, so a low label shows its text whole.
QFont fittedToHeight(QFont font, int heightPx)
{
    qreal size = font.pointSizeF();
    while (size > 6.0 && QFontMetrics(font).height() > heightPx) {
        size -= 0.5;
        font.setPointSizeF(size);
    }
    return font;
}

} // namespace

system::system(DutyEngine &engine, FileDialog &fileDialog, Confirmation &confirmation, Notice &notice,
               std::function<void()> showRecorder, std::function<void()> showAbout, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowCloseButtonHint)
    , m_engine(engine)
    , m_confirmation(confirmation)
    , m_notice(notice)
    , m_showRecorder(std::move(showRecorder))
    , m_showAbout(std::move(showAbout))
    , CommonDialog1(fileDialog)
{
    setWindowIcon(programIcon());
    setFont(captionFont());
    createControls();
    createMenu();

    // The window shows what the engine decides and says.
    connect(&m_engine, &DutyEngine::clockTextChanged, Label18, &QLabel::setText);
    connect(&m_engine.passwordCheck(), &PasswordCheck::matched, this, &system::passwordMatched);
    connect(&m_engine, &DutyEngine::editorReplaced, this, [this] {
        showTable();
        showEditorWeekday();
    });
    connect(&m_engine, &DutyEngine::liveWeekdayChanged, this, &system::showLiveWeekday);
    connect(&m_engine, &DutyEngine::todaysTableDecided, this,
            [this] { showLiveWeekday(m_engine.liveWeekday()); });
    connect(&m_engine, &DutyEngine::dutyStatusChanged, this, &system::showDutyLine);
    Timer2.setInterval(60'000);
    connect(&Timer2, &QTimer::timeout, this, &system::Timer2_Timer);
    m_savedMessageTimer.setSingleShot(true);
    m_savedMessageTimer.setInterval(SavedMessageMs);
    connect(&m_savedMessageTimer, &QTimer::timeout, this, [this] {
        m_savedMessage.clear();
        showDutyLine();
    });

    Form_Load();
    Label18->setText(m_engine.clockText());
    showDutyLine();
}

void system::watchClockSync(const ClockSyncSource &source)
{
    m_clockSync = &source;
    Timer2_Timer();
    Timer2.start();
}

system::~system()
{
    Timer2.stop();
}

QRect system::toPixels(const QRect &twips) const
{
    const qreal dpiX = logicalDpiX();
    const qreal dpiY = logicalDpiY();
    return {twipsToPixels(twips.x(), dpiX), twipsToPixels(twips.y(), dpiY),
            twipsToPixels(twips.width(), dpiX), twipsToPixels(twips.height(), dpiY)};
}

void system::createControls()
{
    auto *client = new QWidget(this);
    setCentralWidget(client);

    for (int k = 0; k < ScheduleTable::FieldCount; ++k) {
        auto *field = new QLineEdit(m_engine.editor().field(k), client);
        field->setObjectName(QStringLiteral("RichTextBox1_%1").arg(k));
        field->setGeometry(toPixels(systemlayout::richTextBox1(k)));
        field->setCursorPosition(0);
        connect(field, &QLineEdit::textChanged, this, [this, k] { RichTextBox1_Change(k); });
        RichTextBox1[static_cast<size_t>(k)] = field;
    }
    m_fieldPalette = RichTextBox1[0]->palette();
    m_unusableFieldPalette = m_fieldPalette;
    m_unusableFieldPalette.setColor(QPalette::Base, UnusableTimeBase);

    ClickLabel **named[] = {&Label1,  &Label2,  &Label3,  &Label4,  &Label5,  &Label6,  &Label7,
                            &Label8,  &Label9,  &Label10, &Label11, &Label12, &Label13, &Label14,
                            &Label15, &Label16, &Label17, nullptr,  &Label19, &Label20, &Label21,
                            &Label22, &Label23, &Label24, &Label25, &Label26, &Label27, &Label28};
    for (int n = 1; n <= 28; ++n) {
        if (n == 18)
            continue;
        auto *label = new ClickLabel(systemlayout::labelCaption(n), client);
        label->setObjectName(QStringLiteral("Label%1").arg(n));
        label->setGeometry(toPixels(systemlayout::label(n)));
        connect(label, &ClickLabel::clicked, this, [this, n] { Label_Click(n); });
        *named[n - 1] = label;
        m_labels[static_cast<size_t>(n)] = label;
    }

    Label18 = new QLabel(client);
    Label18->setObjectName(QStringLiteral("Label18"));
    Label18->setFont(clockFont());
    Label18->setAlignment(Qt::AlignCenter);
    Label18->setAutoFillBackground(false);
    Label18->setGeometry(toPixels(systemlayout::label(18)));
    m_labels[18] = Label18;

    Label31 = new ClickLabel(client);
    Label31->setObjectName(QStringLiteral("Label31"));
    Label31->setGeometry(toPixels(systemlayout::label(31)));
    Label31->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label31->setTextFormat(Qt::PlainText);
    connect(Label31, &ClickLabel::clicked, this, &system::Label31_Click);

    Label32 = new QLabel(client);
    Label32->setObjectName(QStringLiteral("Label32"));
    Label32->setGeometry(toPixels(systemlayout::label(32)));
    Label32->setAlignment(Qt::AlignCenter);
    Label32->setTextFormat(Qt::PlainText);
    Label32->setFont(fittedToHeight(Label32->font(), Label32->height()));
    QPalette warning = Label32->palette();
    warning.setColor(QPalette::WindowText, WarningText);
    Label32->setPalette(warning);
    Label32->hide();

    Text1 = new QLineEdit(client);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setEchoMode(QLineEdit::Password);
    // Every typed character shows as "*", whatever the style's own mask.
    Text1->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    Text1->setGeometry(toPixels(systemlayout::text1()));
    Text1->hide();
    connect(Text1, &QLineEdit::textChanged, this, &system::Text1_Change);

    QPushButton **buttons[] = {&Command1, &Command2, &Command3, &Command4};
    for (int n = 1; n <= 4; ++n) {
        auto *button = new QPushButton(systemlayout::commandCaption(n), client);
        button->setObjectName(QStringLiteral("Command%1").arg(n));
        button->setGeometry(toPixels(systemlayout::command(n)));
        button->setAutoDefault(false);
        *buttons[n - 1] = button;
    }
    connect(Command1, &QPushButton::clicked, this, &system::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &system::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &system::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &system::Command4_Click);
    Command3->setEnabled(false);
    Command4->setEnabled(false);

    List1 = new WeekdayList(client);
    List1->setObjectName(QStringLiteral("List1"));
    List1->addItems(systemlayout::weekdayEntries());
    List1->setGeometry(toPixels(systemlayout::list1()));
    // Only the operator's choice loads a weekday (a click on an entry, also
    // the one already selected, or the keys on the list), never focus
    // arriving at the list: the save buttons pass focus on to it as they
    // disable themselves.
    connect(List1, &WeekdayList::chosen, this, &system::List1_Click);
}

namespace {

// The menu bar of the window's fixed width holds its eight items on one
// line only with less room between them than the desktop style gives.
class CompactMenuBarStyle final : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_MenuBarItemSpacing)
            return 1;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

void system::createMenu()
{
    QMenuBar *bar = menuBar();
    auto *compact = new CompactMenuBarStyle;
    compact->setParent(bar);
    bar->setStyle(compact);
    // The menu bar is part of the window's outer height, so it stays in the
    // window even on desktops with a global menu.
    bar->setNativeMenuBar(false);
    auto add = [&](QAction *&action, const char *name, const QString &caption, void (system::*handler)()) {
        action = bar->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
    };
    add(setupfhtime, "setupfhtime", QStringLiteral("放号时间"), &system::setupfhtime_Click);
    add(setupmuiscpath, "setupmuiscpath", QStringLiteral("音乐位置"), &system::setupmuiscpath_Click);
    add(rwav, "rwav", QStringLiteral("录音"), &system::rwav_Click);
    add(stoph, "stoph", QStringLiteral("停号"), &system::stoph_Click);
    add(hachk, "hachk", QStringLiteral("手动"), &system::hachk_Click);
    add(holidays, "holidays", QStringLiteral("节假日"), &system::holidays_Click);
    add(about, "about", QStringLiteral("关于"), &system::about_Click);
    add(quit, "quit", QStringLiteral("退出"), &system::quit_Click);
}

QLabel *system::label(int number) const
{
    if (number < 1 || number > 28)
        return nullptr;
    return m_labels[static_cast<size_t>(number)];
}

ScheduleFiles system::files() const
{
    return ScheduleFiles(m_engine.dataFolder());
}

// The start-up sequence. Every step ignores its own failure. The engine has
// loaded today's table and the password from the data folder already.
void system::Form_Load()
{
    setOuterHeight(systemlayout::CollapsedHeight);
    for (int k = 0; k < ScheduleTable::TimeFieldCount; ++k)
        RichTextBox1[static_cast<size_t>(k)]->setToolTip(systemlayout::timeFieldToolTip());
    setTimesEditable(false);
    Form_Resize();
    showTable(); // today's table, its entry selected
    showEditorWeekday();
    showLiveWeekday(m_engine.liveWeekday());
    for (int n = 1; n <= 17; ++n)
        label(n)->setEnabled(false);
    Command1->setEnabled(false);
}

// Brings every field on screen in line with the table after the table was
// changed as a whole (loaded, filled).
void system::showTable()
{
    for (int k = 0; k < ScheduleTable::FieldCount; ++k)
        setFieldText(k, m_engine.editor().field(k));
}

// The weekday selector shows the editor's weekday selected.
void system::showEditorWeekday()
{
    List1->showRow(systemlayout::entryForWeekday(schedule().editorWeekday()));
}

// The title names the weekday whose table plays, and a date exception
// that decides it: another weekday's table, or none today.
void system::showLiveWeekday(int weekday)
{
    switch (schedule().liveReason()) {
    case LiveSchedule::Reason::Off:
        setWindowTitle(QStringLiteral("放号程序（今天不放号）"));
        return;
    case LiveSchedule::Reason::Exception:
        setWindowTitle(systemlayout::windowTitle(weekday)
                       + QStringLiteral("（今天按%1的表）").arg(systemlayout::weekdayName(weekday)));
        return;
    case LiveSchedule::Reason::Today:
    case LiveSchedule::Reason::Chosen:
        setWindowTitle(systemlayout::windowTitle(weekday));
        return;
    }
}

void system::setFieldText(int index, const QString &text)
{
    m_engine.editor().setField(index, text);
    QLineEdit *field = RichTextBox1[static_cast<size_t>(index)];
    if (field->text() != text) {
        field->setText(text);
        field->setCursorPosition(0);
    }
    markTimeField(index);
}

void system::RichTextBox1_Change(int index)
{
    m_engine.editor().setField(index, RichTextBox1[static_cast<size_t>(index)]->text());
    markTimeField(index);
    showDutyLine();
}

void system::markTimeField(int index)
{
    if (!ScheduleTable::isTimeField(index))
        return;
    QLineEdit *field = RichTextBox1[static_cast<size_t>(index)];
    const bool usable = systemlayout::isUsableTimeText(field->text());
    field->setPalette(usable ? m_fieldPalette : m_unusableFieldPalette);
    field->setToolTip(usable ? systemlayout::timeFieldToolTip() : systemlayout::unusableTimeToolTip());
}

void system::setTimesEditable(bool editable)
{
    m_engine.editor().setTimesEditable(editable);
    for (int k = 0; k < ScheduleTable::TimeFieldCount; ++k)
        RichTextBox1[static_cast<size_t>(k)]->setReadOnly(!editable);
}

// --- Duty line and clock sync ----------------------------------------------

DutyLine system::dutyLine() const
{
    DutyLineState state;
    state.savedMessage = m_savedMessage;
    state.alerts = m_engine.unacknowledgedAlerts();
    switch (m_engine.liveReason()) {
    case LiveSchedule::Reason::Off:
        state.liveTable = QStringLiteral("今天不放号（节假日调整）");
        break;
    case LiveSchedule::Reason::Exception:
        state.liveTable = liveTableText(m_engine.liveWeekday(), QStringLiteral("（节假日调整）"));
        break;
    case LiveSchedule::Reason::Today:
    case LiveSchedule::Reason::Chosen:
        if (!m_engine.liveTableIsTodays())
            state.liveTable = liveTableText(m_engine.liveWeekday());
        break;
    }
    state.unsavedEdits = schedule().hasUnsavedEdits();
    if (const std::optional<DutyEngine::NowPlaying> now = m_engine.nowPlaying())
        state.nowPlaying = nowPlayingText(now->name, now->file, now->position, now->duration);
    state.nextAndLast = nextCallText(m_engine.nextCall());
    if (const std::optional<DutyEntry> last = m_engine.lastPlay())
        state.nextAndLast += QChar(0x3000) + lastOutcomeText(*last);
    return corvane::dutyLine(state);
}

QString system::dutyLineText() const
{
    return dutyLine().toolTip;
}

void system::showDutyLine()
{
    const DutyLine line = dutyLine();
    const QColor colour = line.red ? WarningText : palette().color(QPalette::WindowText);
    if (Label31->palette().color(QPalette::WindowText) != colour) {
        QPalette palette = Label31->palette();
        palette.setColor(QPalette::WindowText, colour);
        Label31->setPalette(palette);
    }
    // Shown whole where it fits, else cut with an ellipsis; the tooltip
    // always holds every state's text.
    Label31->setToolTip(line.toolTip);
    const QString shown =
        Label31->fontMetrics().elidedText(line.text, Qt::ElideRight, Label31->contentsRect().width());
    if (Label31->text() != shown)
        Label31->setText(shown);
}

void system::Label31_Click()
{
    m_engine.acknowledgeAlerts();
}

void system::showSaved(SavedTable table, int weekday)
{
    m_savedMessage = savedTableText(table, weekday);
    m_savedMessageTimer.start();
    showDutyLine();
}

void system::Timer2_Timer()
{
    if (!m_clockSync)
        return;
    const ClockSyncState state = m_clockSync->read();
    const QString text = clockSyncText(state);
    Label32->setText(text);
    Label32->setToolTip(clockSyncToolTip(state));
    Label32->setVisible(!text.isEmpty());
}

// --- Table editing -------------------------------------------------------

void system::setupfhtime_Click()
{
    setTimesEditable(true);
    setOuterHeight(systemlayout::ExpandedHeight);
    Command4->setEnabled(false);
    Command3->setEnabled(true);
}

void system::setupmuiscpath_Click()
{
    setOuterHeight(systemlayout::ExpandedHeight);
    Command3->setEnabled(false);
    Command4->setEnabled(true);
}

void system::Command2_Click()
{
    Command3->setEnabled(false);
    Command4->setEnabled(false);
    setOuterHeight(systemlayout::CollapsedHeight);
}

// Both saves write their fields as one write: all files or none. When it
// fails the operator is told which file and why, and the panel stays as it
// was, open with the table as typed and the button enabled, so the save
// can be pressed again once the cause is gone (or the panel cancelled).
void system::Command3_Click()
{
    m_engine.editor().fillEmptyFields();
    showTable();
    const WriteResult saved = files().saveFields(m_engine.editor(), 0, ScheduleTable::TimeFieldCount - 1,
                                                 schedule().editorWeekday());
    if (!saved) {
        m_notice.tell(saveFailedMessage(Command3->text(), saved));
        return;
    }
    setOuterHeight(systemlayout::CollapsedHeight);
    setTimesEditable(false);
    Command3->setEnabled(false);
    m_engine.schedule().timesSaved();
    showSaved(SavedTable::Times, schedule().editorWeekday());
}

void system::Command4_Click()
{
    m_engine.editor().fillEmptyFields();
    showTable();
    const WriteResult saved = files().saveFields(m_engine.editor(), ScheduleTable::FirstMusicPath,
                                                 ScheduleTable::FieldCount - 1, schedule().editorWeekday());
    if (!saved) {
        m_notice.tell(saveFailedMessage(Command4->text(), saved));
        return;
    }
    Command4->setEnabled(false);
    setOuterHeight(systemlayout::CollapsedHeight);
    m_engine.schedule().pathsSaved();
    showSaved(SavedTable::Music, schedule().editorWeekday());
}

void system::List1_Click()
{
    const QListWidgetItem *item = List1->currentItem();
    if (!item)
        return;
    const int weekday = systemlayout::weekdayForEntry(item->text());
    if (weekday == 0) {
        showEditorWeekday();
        return;
    }
    m_engine.schedule().choose(weekday); // loads it into the editor, shows it, makes it live
    showDutyLine();
}

// --- Manual mode ---------------------------------------------------------

void system::hachk_Click()
{
    Text1->show();
    Text1->setFocus();
    m_engine.passwordCheck().check(Text1->text());
}

void system::Text1_Change()
{
    m_engine.passwordCheck().check(Text1->text());
}

void system::passwordMatched()
{
    for (int n = 1; n <= 17; ++n)
        label(n)->setEnabled(true);
    Command1->setEnabled(true);
    Text1->hide();
    m_unlocked = true;
}

void system::Label_Click(int number)
{
    QLabel *clicked = label(number);
    if (!clicked || !clicked->isEnabled())
        return;
    if (number <= 17) {
        if (m_confirmation.ask(manualPlayQuestion()))
            m_engine.playByHand(manualPlayRole(number), manualPlayTarget(number, m_engine.editor()));
        return;
    }
    const int field = MediaPicker::fieldForLabel(number);
    if (field < 0)
        return;
    setFieldText(field, CommonDialog1.pick());
}

void system::Command1_Click()
{
    if (!Command1->isEnabled())
        return;
    m_engine.playByHand(dutyrole::emergency(), ScheduleTable::emergencyFile());
}

void system::stoph_Click()
{
    m_engine.stopByHand();
}

// --- Other windows and the end ------------------------------------------

void system::rwav_Click()
{
    if (m_showRecorder)
        m_showRecorder();
}

void system::about_Click()
{
    if (m_showAbout)
        m_showAbout();
}

// The dates that play another weekday's table or none; the schedule
// follows a change within a second or two.
void system::holidays_Click()
{
    DatesDialog dialog(m_engine.dataFolder(), m_engine.schedule().date(), m_notice, this);
    dialog.exec();
}

void system::quit_Click()
{
    // 退出 ends the day's calls for good: the log says so.
    m_engine.quitByOperator();
    close();
}

void system::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Closing the main window ends the program at once, with every other
    // window (the recorder, a dialog) closed with it.
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

// --- Size and position ---------------------------------------------------

QSize system::frameExtra() const
{
    // Without a window manager (or before one framed the window) there is
    // no frame and the outer size is the window's own.
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return {qMax(0, outer.width() - inner.width()), qMax(0, outer.height() - inner.height())};
}

void system::setOuterHeight(int twips)
{
    m_outerHeightTwips = twips;
    applyOuterSize();
}

void system::applyOuterSize()
{
    m_frameExtra = frameExtra();
    const int width = twipsToPixels(systemlayout::OuterWidth, logicalDpiX()) - m_frameExtra.width();
    const int height = twipsToPixels(m_outerHeightTwips, logicalDpiY()) - m_frameExtra.height();
    // Fixed in both directions at each of the two heights: a window manager
    // then offers neither maximising nor a border to drag.
    setFixedSize(width, height);
    // A resize to the size the window already has sends no event.
    Form_Resize();
}

// The resize rule: the size is held and the window is centred on its
// screen after every change of size.
void system::Form_Resize()
{
    if (m_inResizeRule)
        return;
    m_inResizeRule = true;
    if (frameExtra() != m_frameExtra && m_outerHeightTwips > 0) {
        // The window manager has framed the window since its size was set:
        // fit the outer size again.
        m_inResizeRule = false;
        applyOuterSize();
        return;
    }
    const int width = twipsToPixels(systemlayout::OuterWidth, logicalDpiX()) - m_frameExtra.width();
    if (this->width() != width)
        setFixedSize(width, height());
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->geometry();
        const QRect outer = frameGeometry();
        move(area.x() + systemlayout::centredOffset(area.width(), outer.width()),
             area.y() + systemlayout::centredOffset(area.height(), outer.height()));
    }
    m_inResizeRule = false;
}

void system::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void system::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (frameExtra() != m_frameExtra && m_outerHeightTwips > 0)
        applyOuterSize();
}

void system::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (frameExtra() != m_frameExtra)
        applyOuterSize();
}

} // namespace corvane
