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
#include <QSignalBlocker>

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
    , m_mediaPicker(fileDialog)
{
    setWindowIcon(programIcon());
    setFont(captionFont());
    createControls();
    createMenu();

    // The window shows what the engine decides and says.
    connect(&m_engine, &DutyEngine::clockTextChanged, clockLabel, &QLabel::setText);
    connect(&m_engine.passwordCheck(), &PasswordCheck::matched, this, &system::unlockManualMode);
    connect(&m_engine, &DutyEngine::editorReplaced, this, [this] {
        showTable();
        showEditorWeekday();
    });
    connect(&m_engine, &DutyEngine::liveWeekdayChanged, this, &system::showLiveWeekday);
    connect(&m_engine, &DutyEngine::todaysTableDecided, this,
            [this] { showLiveWeekday(m_engine.liveWeekday()); });
    connect(&m_engine, &DutyEngine::dutyStatusChanged, this, &system::showDutyLine);
    clockSyncTimer.setInterval(60'000);
    connect(&clockSyncTimer, &QTimer::timeout, this, &system::readClockSync);
    m_savedMessageTimer.setSingleShot(true);
    m_savedMessageTimer.setInterval(SavedMessageMs);
    connect(&m_savedMessageTimer, &QTimer::timeout, this, [this] {
        m_savedMessage.clear();
        showDutyLine();
    });

    showStartState();
    clockLabel->setText(m_engine.clockText());
    showDutyLine();
}

void system::watchClockSync(const ClockSyncSource &source)
{
    m_clockSync = &source;
    readClockSync();
    clockSyncTimer.start();
}

system::~system()
{
    clockSyncTimer.stop();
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
        field->setGeometry(toPixels(systemlayout::scheduleField(k)));
        field->setCursorPosition(0);
        connect(field, &QLineEdit::textChanged, this, [this, k] { onFieldEdited(k); });
        scheduleFields[static_cast<size_t>(k)] = field;
    }
    m_fieldPalette = scheduleFields[0]->palette();
    m_unusableFieldPalette = m_fieldPalette;
    m_unusableFieldPalette.setColor(QPalette::Base, UnusableTimeBase);

    for (int n = 1; n <= 28; ++n) {
        if (n == 18)
            continue;
        auto *label = new ClickLabel(systemlayout::labelCaption(n), client);
        label->setObjectName(QStringLiteral("Label%1").arg(n));
        label->setGeometry(toPixels(systemlayout::label(n)));
        connect(label, &ClickLabel::clicked, this, [this, n] { onLabelClicked(n); });
        if (n < 18)
            manualPlayLabels[static_cast<size_t>(n - 1)] = label;
        else
            filePickerLabels[static_cast<size_t>(n - 19)] = label;
        m_labels[static_cast<size_t>(n)] = label;
    }

    clockLabel = new QLabel(client);
    clockLabel->setObjectName(QStringLiteral("Label18"));
    clockLabel->setFont(clockFont());
    clockLabel->setAlignment(Qt::AlignCenter);
    clockLabel->setAutoFillBackground(false);
    clockLabel->setGeometry(toPixels(systemlayout::label(18)));
    m_labels[18] = clockLabel;

    dutyLineLabel = new ClickLabel(client);
    dutyLineLabel->setObjectName(QStringLiteral("Label31"));
    dutyLineLabel->setGeometry(toPixels(systemlayout::label(31)));
    dutyLineLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    dutyLineLabel->setTextFormat(Qt::PlainText);
    connect(dutyLineLabel, &ClickLabel::clicked, this, &system::onDutyLineClicked);

    clockSyncLabel = new QLabel(client);
    clockSyncLabel->setObjectName(QStringLiteral("Label32"));
    clockSyncLabel->setGeometry(toPixels(systemlayout::label(32)));
    clockSyncLabel->setAlignment(Qt::AlignCenter);
    clockSyncLabel->setTextFormat(Qt::PlainText);
    clockSyncLabel->setFont(fittedToHeight(clockSyncLabel->font(), clockSyncLabel->height()));
    QPalette warning = clockSyncLabel->palette();
    warning.setColor(QPalette::WindowText, WarningText);
    clockSyncLabel->setPalette(warning);
    clockSyncLabel->hide();

    passwordField = new QLineEdit(client);
    passwordField->setObjectName(QStringLiteral("Text1"));
    passwordField->setEchoMode(QLineEdit::Password);
    // Every typed character shows as "*", whatever the style's own mask.
    passwordField->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    passwordField->setGeometry(toPixels(systemlayout::passwordField()));
    passwordField->hide();
    connect(passwordField, &QLineEdit::textChanged, this, &system::onPasswordEdited);

    QPushButton **buttons[] = {&emergencyButton, &cancelEditButton, &saveTimesButton, &saveMusicButton};
    for (int n = 1; n <= 4; ++n) {
        auto *button = new QPushButton(systemlayout::commandCaption(n), client);
        button->setObjectName(QStringLiteral("Command%1").arg(n));
        button->setGeometry(toPixels(systemlayout::command(n)));
        button->setAutoDefault(false);
        *buttons[n - 1] = button;
    }
    connect(emergencyButton, &QPushButton::clicked, this, &system::onEmergencyClicked);
    connect(cancelEditButton, &QPushButton::clicked, this, &system::onCancelEditClicked);
    connect(saveTimesButton, &QPushButton::clicked, this, &system::onSaveTimesClicked);
    connect(saveMusicButton, &QPushButton::clicked, this, &system::onSaveMusicClicked);
    saveTimesButton->setEnabled(false);
    saveMusicButton->setEnabled(false);

    weekdayList = new WeekdayList(client);
    weekdayList->setObjectName(QStringLiteral("List1"));
    weekdayList->addItems(systemlayout::weekdayEntries());
    weekdayList->setGeometry(toPixels(systemlayout::weekdayList()));
    // Only the operator's choice loads a weekday (a click on an entry, also
    // the one already selected, or the keys on the list), never focus
    // arriving at the list: the save buttons pass focus on to it as they
    // disable themselves.
    connect(weekdayList, &WeekdayList::chosen, this, &system::onWeekdayChosen);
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
    add(editTimesAction, "setupfhtime", QStringLiteral("放号时间"), &system::onEditTimesTriggered);
    add(editMusicAction, "setupmuiscpath", QStringLiteral("音乐位置"), &system::onEditMusicTriggered);
    add(recorderAction, "rwav", QStringLiteral("录音"), &system::onRecorderTriggered);
    add(stopAction, "stoph", QStringLiteral("停号"), &system::onStopTriggered);
    add(manualModeAction, "hachk", QStringLiteral("手动"), &system::onManualModeTriggered);
    add(dateExceptionsAction, "holidays", QStringLiteral("节假日"), &system::onDateExceptionsTriggered);
    add(aboutAction, "about", QStringLiteral("关于"), &system::onAboutTriggered);
    add(quitAction, "quit", QStringLiteral("退出"), &system::onQuitTriggered);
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
void system::showStartState()
{
    setOuterHeight(systemlayout::CollapsedHeight);
    for (int k = 0; k < ScheduleTable::TimeFieldCount; ++k)
        scheduleFields[static_cast<size_t>(k)]->setToolTip(systemlayout::timeFieldToolTip());
    setTimesEditable(false);
    keepSizeAndCentre();
    showTable(); // today's table, its entry selected
    showEditorWeekday();
    showLiveWeekday(m_engine.liveWeekday());
    for (ClickLabel *label : manualPlayLabels)
        label->setEnabled(false);
    emergencyButton->setEnabled(false);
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
    weekdayList->showRow(systemlayout::entryForWeekday(schedule().editorWeekday()));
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
    QLineEdit *field = scheduleFields[static_cast<size_t>(index)];
    if (field->text() != text) {
        field->setText(text);
        field->setCursorPosition(0);
    }
    markTimeField(index);
}

void system::onFieldEdited(int index)
{
    m_engine.editor().setField(index, scheduleFields[static_cast<size_t>(index)]->text());
    markTimeField(index);
    showDutyLine();
}

void system::markTimeField(int index)
{
    if (!ScheduleTable::isTimeField(index))
        return;
    QLineEdit *field = scheduleFields[static_cast<size_t>(index)];
    const bool usable = systemlayout::isUsableTimeText(field->text());
    field->setPalette(usable ? m_fieldPalette : m_unusableFieldPalette);
    field->setToolTip(usable ? systemlayout::timeFieldToolTip() : systemlayout::unusableTimeToolTip());
}

void system::setTimesEditable(bool editable)
{
    m_engine.editor().setTimesEditable(editable);
    for (int k = 0; k < ScheduleTable::TimeFieldCount; ++k)
        scheduleFields[static_cast<size_t>(k)]->setReadOnly(!editable);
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
    if (dutyLineLabel->palette().color(QPalette::WindowText) != colour) {
        QPalette palette = dutyLineLabel->palette();
        palette.setColor(QPalette::WindowText, colour);
        dutyLineLabel->setPalette(palette);
    }
    // Shown whole where it fits, else cut with an ellipsis; the tooltip
    // always holds every state's text.
    dutyLineLabel->setToolTip(line.toolTip);
    const QString shown =
        dutyLineLabel->fontMetrics().elidedText(line.text, Qt::ElideRight, dutyLineLabel->contentsRect().width());
    if (dutyLineLabel->text() != shown)
        dutyLineLabel->setText(shown);
}

void system::onDutyLineClicked()
{
    m_engine.acknowledgeAlerts();
}

void system::showSaved(SavedTable table, int weekday)
{
    m_savedMessage = savedTableText(table, weekday);
    m_savedMessageTimer.start();
    showDutyLine();
}

void system::readClockSync()
{
    if (!m_clockSync)
        return;
    const ClockSyncState state = m_clockSync->read();
    const QString text = clockSyncText(state);
    clockSyncLabel->setText(text);
    clockSyncLabel->setToolTip(clockSyncToolTip(state));
    clockSyncLabel->setVisible(!text.isEmpty());
}

// --- Table editing -------------------------------------------------------

void system::onEditTimesTriggered()
{
    setTimesEditable(true);
    setOuterHeight(systemlayout::ExpandedHeight);
    saveMusicButton->setEnabled(false);
    saveTimesButton->setEnabled(true);
}

void system::onEditMusicTriggered()
{
    setOuterHeight(systemlayout::ExpandedHeight);
    saveTimesButton->setEnabled(false);
    saveMusicButton->setEnabled(true);
}

void system::onCancelEditClicked()
{
    saveTimesButton->setEnabled(false);
    saveMusicButton->setEnabled(false);
    setOuterHeight(systemlayout::CollapsedHeight);
}

// Both saves write their fields as one write: all files or none. When it
// fails the operator is told which file and why, and the panel stays as it
// was, open with the table as typed and the button enabled, so the save
// can be pressed again once the cause is gone (or the panel cancelled).
void system::onSaveTimesClicked()
{
    m_engine.editor().fillEmptyFields();
    showTable();
    const WriteResult saved = files().saveFields(m_engine.editor(), 0, ScheduleTable::TimeFieldCount - 1,
                                                 schedule().editorWeekday());
    if (!saved) {
        m_notice.tell(saveFailedMessage(saveTimesButton->text(), saved));
        return;
    }
    setOuterHeight(systemlayout::CollapsedHeight);
    setTimesEditable(false);
    saveTimesButton->setEnabled(false);
    m_engine.schedule().timesSaved();
    showSaved(SavedTable::Times, schedule().editorWeekday());
}

void system::onSaveMusicClicked()
{
    m_engine.editor().fillEmptyFields();
    showTable();
    const WriteResult saved = files().saveFields(m_engine.editor(), ScheduleTable::FirstMusicPath,
                                                 ScheduleTable::FieldCount - 1, schedule().editorWeekday());
    if (!saved) {
        m_notice.tell(saveFailedMessage(saveMusicButton->text(), saved));
        return;
    }
    saveMusicButton->setEnabled(false);
    setOuterHeight(systemlayout::CollapsedHeight);
    m_engine.schedule().pathsSaved();
    showSaved(SavedTable::Music, schedule().editorWeekday());
}

void system::onWeekdayChosen()
{
    const QListWidgetItem *item = weekdayList->currentItem();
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

// The password box holds what the operator types and nothing else keeps
// it: each change hands the box's text to the engine's check, and the box
// is emptied once it unlocks.
void system::onManualModeTriggered()
{
    // Manual mode stays unlocked until the program ends; the box is not
    // needed again.
    if (m_unlocked)
        return;
    passwordField->show();
    passwordField->setFocus();
    m_engine.passwordCheck().check(passwordField->text());
}

void system::onPasswordEdited()
{
    m_engine.passwordCheck().check(passwordField->text());
}

void system::unlockManualMode()
{
    for (ClickLabel *label : manualPlayLabels)
        label->setEnabled(true);
    emergencyButton->setEnabled(true);
    {
        // setText, unlike clear(), also drops the box's undo history; the
        // empty text is no new entry to check.
        const QSignalBlocker quiet(passwordField);
        passwordField->setText(QString());
    }
    passwordField->hide();
    m_unlocked = true;
}

void system::onLabelClicked(int number)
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
    setFieldText(field, m_mediaPicker.pick());
}

void system::onEmergencyClicked()
{
    if (!emergencyButton->isEnabled())
        return;
    m_engine.playByHand(dutyrole::emergency(), ScheduleTable::emergencyFile());
}

void system::onStopTriggered()
{
    m_engine.stopByHand();
}

// --- Other windows and the end ------------------------------------------

void system::onRecorderTriggered()
{
    if (m_showRecorder)
        m_showRecorder();
}

void system::onAboutTriggered()
{
    if (m_showAbout)
        m_showAbout();
}

// The dates that play another weekday's table or none; the schedule
// follows a change within a second or two.
void system::onDateExceptionsTriggered()
{
    DatesDialog dialog(m_engine.dataFolder(), m_engine.schedule().date(), m_notice, this);
    dialog.exec();
}

void system::onQuitTriggered()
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
    keepSizeAndCentre();
}

// The resize rule: the size is held and the window is centred on its
// screen after every change of size.
void system::keepSizeAndCentre()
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
    keepSizeAndCentre();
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
