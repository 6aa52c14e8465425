/*
 * Builds the recorder window and keeps it in step with RecorderController. buildControls creates
 * the controls and wires each action to a controller call; layoutControls places them from the
 * variant's twips layout at the screen's dpi and fits every font; refresh copies the controller's
 * View into texts, enabled states, time palettes and the bar's status, and runs on every
 * viewChanged. A ClockTicker supplies the clock text, and only a changed text reaches the
 * controller. Form1 is the same window built from another variant.
 */
#include "record.h"

#include "images.h"

#include "clockticker.h"
#include "clocktext.h"
#include "mmcontrolbar.h"
#include "textfit.h"
#include "twips.h"

#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>

namespace corvane {

namespace {

// The programme list. Rows scroll whole; the few pixels below the last row
// that fits whole are kept empty, so no name ever shows cut in half.
class ProgrammeList : public QListWidget
{
public:
    explicit ProgrammeList(QWidget *parent)
        : QListWidget(parent)
    {
        // The kept-empty pixels look like the rest of the list.
        setBackgroundRole(QPalette::Base);
        setAutoFillBackground(true);
    }

    // Viewport margins are cleared first so the height measured is the full viewport. With 200
    // pixels and rows of 18, 11 rows fit and a margin of 2 is kept empty; when every row fits, no
    // margin is set.
    void showWholeRowsOnly()
    {
        setViewportMargins(0, 0, 0, 0);
        // Row 0's height stands for every row; an empty list gives 0 and leaves no margin.
        const int rowHeight = sizeHintForRow(0);
        const int height = viewport()->height();
        const int rows = rowHeight > 0 ? height / rowHeight : 0;
        if (rows > 0 && rows < count())
            setViewportMargins(0, 0, 0, height - rows * rowHeight);
    }
};

} // namespace

// The main program's window: path.dat is taken from startDir.
record::record(RecorderCommands &recorder, const Clock &clock, const QString &startDir, QWidget *parent)
    : record(RecorderVariant::recordWindow(), recorder, clock,
             QDir(startDir).filePath(QStringLiteral("path.dat")), parent)
{
}

// The custom hint limits the title bar to the buttons listed, so there is no maximise button.
record::record(const RecorderVariant &variant, RecorderCommands &recorder, const Clock &clock,
               const QString &pathFile, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_controller(variant, recorder, clock, pathFile)
{
    setWindowTitle(variant.caption);
    setWindowIcon(recorderIcon());
    // Before the window is shown screen() may be null; the primary screen is used instead, and
    // without any screen m_dpi keeps 96.
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s)
        m_dpi = s->logicalDotsPerInch();

    // Layout needs the controls made and the view's texts set, which buildControls' final refresh
    // does.
    buildControls();
    layoutControls();

    clockTicker = new ClockTicker(const_cast<Clock &>(clock), this);
    connect(clockTicker, &ClockTicker::tick, this, &record::showClockText);
    // Connected before load, so a view change made while loading reaches refresh.
    connect(&m_controller, &RecorderController::viewChanged, this, &record::refresh);

    loadRecordingFolder();
    clockTicker->start();

    if (variant.centred && s) {
        // A first guess before the frame is known; showEvent corrects it.
        QRect r(QPoint(), size());
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

void record::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_controller.windowShown();
    // Centred once, at the first show, using the frame geometry, which includes the platform's
    // frame only now.
    if (m_controller.variant().centred && !m_centred) {
        m_centred = true;
        if (const QScreen *s = screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(s->availableGeometry().center());
            move(frame.topLeft());
        }
    }
}

record::~record()
{
    clockTicker->stop();
    m_controller.windowClosing();
}

QSize record::outerSizeTwips() const
{
    return m_controller.variant().layout.outer;
}

void record::buildControls()
{
    const RecorderVariant &v = m_controller.variant();

    programmeList = new ProgrammeList(this);
    programmeList->setObjectName(QStringLiteral("List1"));
    programmeList->addItems(v.programmes);
    // A click arrives only on an enabled list; activation is checked here so it follows the same
    // rule.
    connect(programmeList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        onProgrammeChosen(programmeList->row(item));
    });
    connect(programmeList, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        if (programmeList->isEnabled())
            onProgrammeChosen(programmeList->row(item));
    });

    const auto timeField = [this](const QString &name, const QString &toolTip) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setAlignment(Qt::AlignCenter);
        edit->setToolTip(toolTip);
        return edit;
    };
    startTimeField = timeField(QStringLiteral("Text1"), v.startTimeToolTip);
    endTimeField = timeField(QStringLiteral("Text2"), v.endTimeToolTip);
    connect(startTimeField, &QLineEdit::textEdited, &m_controller, &RecorderController::startTimeEdited);
    connect(endTimeField, &QLineEdit::textEdited, &m_controller, &RecorderController::endTimeEdited);
    // The normal palette is the field's own; the unusable one differs only in its base colour.
    m_timePalette = startTimeField->palette();
    m_unusableTimePalette = m_timePalette;
    m_unusableTimePalette.setColor(QPalette::Base, QColor::fromRgba(UnusableTimeBaseRgb));

    separatorLine = new QFrame(this);
    separatorLine->setObjectName(QStringLiteral("Line1"));
    separatorLine->setFrameShape(QFrame::HLine);
    separatorLine->setFrameShadow(QFrame::Plain);

    clockLabel = new QLabel(this);
    clockLabel->setObjectName(QStringLiteral("Label1"));
    clockLabel->setAlignment(Qt::AlignCenter);
    clockLabel->setAutoFillBackground(v.clockLabelOpaque);

    recorderBar = new MMControlBar(this);
    recorderBar->setObjectName(QStringLiteral("MMControl1"));

    if (!v.pathCaption.isEmpty()) {
        folderLabel = new QLabel(v.pathCaption, this);
        folderLabel->setObjectName(QStringLiteral("Label2"));
    }

    folderField = new QLineEdit(this);
    folderField->setObjectName(QStringLiteral("RichTextBox1"));
    connect(folderField, &QLineEdit::textEdited, this, &record::onFolderEdited);

    const auto button = [this](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    confirmFolderButton = button(QStringLiteral("Command1"), QStringLiteral("确定"));
    saveButton = button(QStringLiteral("Command2"), QStringLiteral("存储"));
    discardButton = button(QStringLiteral("Command3"), QStringLiteral("不存储"));
    connect(confirmFolderButton, &QPushButton::clicked, this, &record::onConfirmFolderClicked);
    connect(saveButton, &QPushButton::clicked, this, &record::onSaveClicked);
    connect(discardButton, &QPushButton::clicked, this, &record::onDiscardClicked);
    // Mouse tracking makes move events arrive without a pressed button; the event filter turns
    // them into onMouseOverSave.
    saveButton->setMouseTracking(true);
    saveButton->installEventFilter(this);

    refresh();
}

void record::layoutControls()
{
    const RecorderLayout &l = m_controller.variant().layout;
    const auto px = [this](int twips) { return twipsToPixels(twips, m_dpi); };
    const auto place = [&](QWidget *w, const QRect &r) {
        // Null controls are skipped: folderLabel is absent when the variant has no path caption.
        if (w)
            w->setGeometry(px(r.x()), px(r.y()), px(r.width()), px(r.height()));
    };
    place(programmeList, l.programmeList);
    place(startTimeField, l.startTimeField);
    place(endTimeField, l.endTimeField);
    place(clockLabel, l.clockLabel);
    place(recorderBar, l.recorderBar);
    place(folderLabel, l.folderLabel);
    place(folderField, l.folderField);
    place(confirmFolderButton, l.confirmFolderButton);
    place(saveButton, l.saveButton);
    place(discardButton, l.discardButton);
    // Every caption, name and time is shown whole at the sizes laid out:
    // each control gets the largest font in which all it can show fits.
    const QStringList times = clockTextsToFit();
    // Each time field fits every clock text and also its current text, which may be longer.
    fitLabel(clockLabel, times);
    fitLineEdit(startTimeField, times + QStringList {m_controller.view().startTime});
    fitLineEdit(endTimeField, times + QStringList {m_controller.view().endTime});
    fitList(programmeList);
    // Runs after fitList, since the row height it measures depends on the fitted font.
    static_cast<ProgrammeList *>(programmeList)->showWholeRowsOnly();
    if (folderLabel)
        fitLabel(folderLabel, {folderLabel->text()});
    for (QPushButton *b : {confirmFolderButton, saveButton, discardButton})
        fitButton(b);
    recorderBar->setStatusTexts(RecorderController::statusTexts());
    // At least one pixel, even when 15 twips round to zero at a low dpi.
    const int lineWidth = qMax(1, px(15));
    // y1 is the line's centre, so the top is moved up by half the width.
    separatorLine->setGeometry(px(l.separatorLine.x1()), px(l.separatorLine.y1()) - lineWidth / 2,
                               px(l.separatorLine.dx()), lineWidth);
    // The window keeps its size: the operator cannot change it, and with the
    // platform's frame the outer size is the one laid out.
    setFixedSize(px(l.client.width()), px(l.client.height()));
}

void record::refresh()
{
    const RecorderController::View &v = m_controller.view();
    programmeList->setEnabled(v.programmesEnabled);
    folderField->setEnabled(v.pathEnabled);
    // Texts are replaced only when they differ, since setText would move the cursor to the end
    // while the operator types.
    if (folderField->text() != v.pathText)
        folderField->setText(v.pathText);
    startTimeField->setEnabled(v.startTimeEnabled);
    if (startTimeField->text() != v.startTime)
        startTimeField->setText(v.startTime);
    endTimeField->setEnabled(v.endTimeEnabled);
    if (endTimeField->text() != v.endTime)
        endTimeField->setText(v.endTime);
    // A time that can never match the clock is marked as the main window
    // marks its time fields.
    startTimeField->setPalette(v.startTimeUsable ? m_timePalette : m_unusableTimePalette);
    endTimeField->setPalette(v.endTimeUsable ? m_timePalette : m_unusableTimePalette);
    confirmFolderButton->setEnabled(v.confirmFolderEnabled);
    saveButton->setEnabled(v.saveEnabled);
    discardButton->setEnabled(v.discardEnabled);
    saveButton->setToolTip(v.saveToolTip);
    discardButton->setToolTip(v.discardToolTip);
    // Any controller level other than Warning or Error shows as Info.
    MMControlBar::StatusLevel level = MMControlBar::StatusLevel::Info;
    if (v.statusLevel == RecorderController::StatusLevel::Warning)
        level = MMControlBar::StatusLevel::Warning;
    else if (v.statusLevel == RecorderController::StatusLevel::Error)
        level = MMControlBar::StatusLevel::Error;
    recorderBar->setStatus(v.statusText, level, v.statusDetail);
}

void record::loadRecordingFolder()
{
    // Loading changes the view, and viewChanged then runs refresh.
    m_controller.load();
}

void record::showClockText(const QString &clockText)
{
    // Setting the text it already holds is no change.
    if (clockLabel->text() == clockText)
        return;
    clockLabel->setText(clockText);
    // Only a changed text gets here, so the controller sees each clock value once.
    onClockTextChanged();
}

void record::onClockTextChanged()
{
    m_controller.clockChanged(clockLabel->text());
}

void record::onFolderEdited(const QString &text)
{
    m_controller.pathTextEdited(text);
}

void record::onConfirmFolderClicked()
{
    m_controller.confirmDirectory();
}

void record::onProgrammeChosen(int row)
{
    m_controller.arm(row);
}

void record::onSaveClicked()
{
    m_controller.save();
}

void record::onDiscardClicked()
{
    m_controller.dontSave();
}

void record::onMouseOverSave()
{
    m_controller.mouseOverSave();
}

void record::closeEvent(QCloseEvent *event)
{
    clockTicker->stop();
    m_controller.windowClosing();
    // Accepted so the window closes after the ticker stops and the controller is told.
    event->accept();
}

bool record::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == saveButton && event->type() == QEvent::MouseMove)
        onMouseOverSave();
    // The event is passed on, so the button still handles its own mouse moves.
    return QWidget::eventFilter(watched, event);
}

// The standalone window: the quenlix variant, given the path file and the folder text to start
// with.
Form1::Form1(RecorderCommands &recorder, const Clock &clock, const QString &pathFile,
             const QString &initialPathText, QWidget *parent)
    : record(RecorderVariant::quenlix(initialPathText), recorder, clock, pathFile, parent)
{
}

} // namespace corvane
