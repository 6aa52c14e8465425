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

    void showWholeRowsOnly()
    {
        setViewportMargins(0, 0, 0, 0);
        const int rowHeight = sizeHintForRow(0);
        const int height = viewport()->height();
        const int rows = rowHeight > 0 ? height / rowHeight : 0;
        if (rows > 0 && rows < count())
            setViewportMargins(0, 0, 0, height - rows * rowHeight);
    }
};

} // namespace

record::record(RecorderCommands &recorder, const Clock &clock, const QString &startDir, QWidget *parent)
    : record(RecorderVariant::recordWindow(), recorder, clock,
             QDir(startDir).filePath(QStringLiteral("path.dat")), parent)
{
}

record::record(const RecorderVariant &variant, RecorderCommands &recorder, const Clock &clock,
               const QString &pathFile, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_controller(variant, recorder, clock, pathFile)
{
    setWindowTitle(variant.caption);
    setWindowIcon(recorderIcon());
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s)
        m_dpi = s->logicalDotsPerInch();

    buildControls();
    layoutControls();

    Timer1 = new ClockTicker(const_cast<Clock &>(clock), this);
    connect(Timer1, &ClockTicker::tick, this, &record::Timer1_Timer);
    connect(&m_controller, &RecorderController::viewChanged, this, &record::refresh);

    Form_Load();
    Timer1->start();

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
    Timer1->stop();
    m_controller.windowClosing();
}

QSize record::outerSizeTwips() const
{
    return m_controller.variant().layout.outer;
}

void record::buildControls()
{
    const RecorderVariant &v = m_controller.variant();

    List1 = new ProgrammeList(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->addItems(v.programmes);
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        List1_Click(List1->row(item));
    });
    connect(List1, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        if (List1->isEnabled())
            List1_Click(List1->row(item));
    });

    const auto timeField = [this](const QString &name, const QString &toolTip) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setAlignment(Qt::AlignCenter);
        edit->setToolTip(toolTip);
        return edit;
    };
    Text1 = timeField(QStringLiteral("Text1"), v.startTimeToolTip);
    Text2 = timeField(QStringLiteral("Text2"), v.endTimeToolTip);
    connect(Text1, &QLineEdit::textEdited, &m_controller, &RecorderController::startTimeEdited);
    connect(Text2, &QLineEdit::textEdited, &m_controller, &RecorderController::endTimeEdited);
    m_timePalette = Text1->palette();
    m_unusableTimePalette = m_timePalette;
    m_unusableTimePalette.setColor(QPalette::Base, QColor::fromRgba(UnusableTimeBaseRgb));

    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Plain);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setAutoFillBackground(v.clockLabelOpaque);

    MMControl1 = new MMControlBar(this);
    MMControl1->setObjectName(QStringLiteral("MMControl1"));

    if (!v.pathCaption.isEmpty()) {
        Label2 = new QLabel(v.pathCaption, this);
        Label2->setObjectName(QStringLiteral("Label2"));
    }

    RichTextBox1 = new QLineEdit(this);
    RichTextBox1->setObjectName(QStringLiteral("RichTextBox1"));
    connect(RichTextBox1, &QLineEdit::textEdited, this, &record::RichTextBox1_Change);

    const auto button = [this](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    Command1 = button(QStringLiteral("Command1"), QStringLiteral("确定"));
    Command2 = button(QStringLiteral("Command2"), QStringLiteral("存储"));
    Command3 = button(QStringLiteral("Command3"), QStringLiteral("不存储"));
    connect(Command1, &QPushButton::clicked, this, &record::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &record::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &record::Command3_Click);
    Command2->setMouseTracking(true);
    Command2->installEventFilter(this);

    refresh();
}

void record::layoutControls()
{
    const RecorderLayout &l = m_controller.variant().layout;
    const auto px = [this](int twips) { return twipsToPixels(twips, m_dpi); };
    const auto place = [&](QWidget *w, const QRect &r) {
        if (w)
            w->setGeometry(px(r.x()), px(r.y()), px(r.width()), px(r.height()));
    };
    place(List1, l.list1);
    place(Text1, l.text1);
    place(Text2, l.text2);
    place(Label1, l.label1);
    place(MMControl1, l.mmControl1);
    place(Label2, l.label2);
    place(RichTextBox1, l.richTextBox1);
    place(Command1, l.command1);
    place(Command2, l.command2);
    place(Command3, l.command3);
    // Every caption, name and time is shown whole at the sizes laid out:
    // each control gets the largest font in which all it can show fits.
    const QStringList times = clockTextsToFit();
    fitLabel(Label1, times);
    fitLineEdit(Text1, times + QStringList {m_controller.view().text1});
    fitLineEdit(Text2, times + QStringList {m_controller.view().text2});
    fitList(List1);
    static_cast<ProgrammeList *>(List1)->showWholeRowsOnly();
    if (Label2)
        fitLabel(Label2, {Label2->text()});
    for (QPushButton *b : {Command1, Command2, Command3})
        fitButton(b);
    MMControl1->setStatusTexts(RecorderController::statusTexts());
    const int lineWidth = qMax(1, px(15));
    Line1->setGeometry(px(l.line1.x1()), px(l.line1.y1()) - lineWidth / 2, px(l.line1.dx()), lineWidth);
    // The window keeps its size: the operator cannot change it, and with the
    // platform's frame the outer size is the one laid out.
    setFixedSize(px(l.client.width()), px(l.client.height()));
}

void record::refresh()
{
    const RecorderController::View &v = m_controller.view();
    List1->setEnabled(v.list1Enabled);
    RichTextBox1->setEnabled(v.pathEnabled);
    if (RichTextBox1->text() != v.pathText)
        RichTextBox1->setText(v.pathText);
    Text1->setEnabled(v.text1Enabled);
    if (Text1->text() != v.text1)
        Text1->setText(v.text1);
    Text2->setEnabled(v.text2Enabled);
    if (Text2->text() != v.text2)
        Text2->setText(v.text2);
    // A time that can never match the clock is marked as the main window
    // marks its time fields.
    Text1->setPalette(v.text1Usable ? m_timePalette : m_unusableTimePalette);
    Text2->setPalette(v.text2Usable ? m_timePalette : m_unusableTimePalette);
    Command1->setEnabled(v.command1Enabled);
    Command2->setEnabled(v.command2Enabled);
    Command3->setEnabled(v.command3Enabled);
    Command2->setToolTip(v.command2ToolTip);
    Command3->setToolTip(v.command3ToolTip);
    MMControlBar::StatusLevel level = MMControlBar::StatusLevel::Info;
    if (v.statusLevel == RecorderController::StatusLevel::Warning)
        level = MMControlBar::StatusLevel::Warning;
    else if (v.statusLevel == RecorderController::StatusLevel::Error)
        level = MMControlBar::StatusLevel::Error;
    MMControl1->setStatus(v.statusText, level, v.statusDetail);
}

void record::Form_Load()
{
    m_controller.load();
}

void record::Timer1_Timer(const QString &clockText)
{
    // Setting the text it already holds is no change.
    if (Label1->text() == clockText)
        return;
    Label1->setText(clockText);
    Label1_Change();
}

void record::Label1_Change()
{
    m_controller.clockChanged(Label1->text());
}

void record::RichTextBox1_Change(const QString &text)
{
    m_controller.pathTextEdited(text);
}

void record::Command1_Click()
{
    m_controller.confirmDirectory();
}

void record::List1_Click(int row)
{
    m_controller.arm(row);
}

void record::Command2_Click()
{
    m_controller.save();
}

void record::Command3_Click()
{
    m_controller.dontSave();
}

void record::Command2_MouseMove()
{
    m_controller.mouseOverSave();
}

void record::closeEvent(QCloseEvent *event)
{
    Timer1->stop();
    m_controller.windowClosing();
    event->accept();
}

bool record::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Command2 && event->type() == QEvent::MouseMove)
        Command2_MouseMove();
    return QWidget::eventFilter(watched, event);
}

Form1::Form1(RecorderCommands &recorder, const Clock &clock, const QString &pathFile,
             const QString &initialPathText, QWidget *parent)
    : record(RecorderVariant::quenlix(initialPathText), recorder, clock, pathFile, parent)
{
}

} // namespace corvane
