/*
 * Builds the About dialog by hand at fixed twip positions, fills in its texts and routes its two
 * buttons: OK accepts, and the other hands off to SysInfo. The parameterless constructor makes an
 * OwnPlatform with the system registry, program starter and message box; the other public one
 * takes them from outside and owns nothing. Both end in the last private constructor, which runs
 * createControls before showTexts because showTexts writes into labels that createControls makes.
 */
#include "frmabout.h"

#include "aboutinfo.h"
#include "images.h"
#include "twips.h"
#include "wrappinglabel.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace corvane {

void MessageInfoBox::show(const QString &text)
{
    // NoIcon and a single Ok button; exec blocks until the user closes the box, so show returns
    // only then.
    QMessageBox box(QMessageBox::NoIcon, about::applicationTitle(), text, QMessageBox::Ok, m_parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

// The real registry, program start and message box, for the dialog that
// the program opens.
struct frmAbout::OwnPlatform
{
    // The dialog pointer is only stored here and used when a box is shown, so it may be passed
    // before the QDialog part is built.
    explicit OwnPlatform(QWidget *dialog)
        : registry(systemRegistry())
        , infoBox(dialog)
    {
    }
    std::unique_ptr<Registry> registry;
    SystemPrograms programs;
    MessageInfoBox infoBox;
};

frmAbout::frmAbout(QWidget *parent)
    : frmAbout(std::make_unique<OwnPlatform>(this), parent)
{
}

// std::move only casts, so own still holds the platform while its members are taken as references;
// the pointer itself moves into m_own inside the target constructor.
frmAbout::frmAbout(std::unique_ptr<OwnPlatform> &&own, QWidget *parent)
    : frmAbout(std::move(own), *own->registry, own->programs, own->infoBox, parent)
{
}

frmAbout::frmAbout(Registry &registry, Programs &programs, InfoBox &infoBox, QWidget *parent)
    : frmAbout(nullptr, registry, programs, infoBox, parent)
{
}

// m_own is declared before m_sysInfo, so it is built first and destroyed last, and the references
// SysInfo holds stay valid for its whole life.
frmAbout::frmAbout(std::unique_ptr<OwnPlatform> &&own, Registry &registry, Programs &programs,
                   InfoBox &infoBox, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                          | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_own(std::move(own))
    , m_sysInfo(registry, programs, infoBox)
{
    createControls();
    showTexts();
}

frmAbout::~frmAbout() = default;

void frmAbout::open(QWidget *parent)
{
    // A new dialog on the stack each time: nothing, focus included, carries over between openings,
    // and it is destroyed when exec returns.
    frmAbout dialog(parent);
    dialog.exec();
}

int frmAbout::px(int twips) const
{
    // At 96 logical DPI the tests expect 15 twips a pixel, so 5730 becomes 382.
    return twipsToPixels(twips, logicalDpiX());
}

void frmAbout::createControls()
{
    setModal(true);
    setWindowIcon(aboutIcon());
    // 9 points, the size the layout of the texts was made for.
    QFont dialogFont = font();
    dialogFont.setPointSize(9);
    setFont(dialogFont);

    // Twips of the client area, converted once at the dialog's DPI.
    const auto place = [this](QWidget *w, int left, int top, int width, int height) {
        w->setGeometry(px(left), px(top), px(width), px(height));
    };
    const auto label = [this, &place](const char *name, int left, int top, int width, int height) {
        auto *l = new WrappingLabel(this);
        l->setObjectName(QLatin1String(name));
        place(l, left, top, width, height);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Plain text, so the texts are shown as written and never read as markup.
        l->setTextFormat(Qt::PlainText);
        QPalette palette = l->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(palette);
        return l;
    };

    // The picture box sizes itself to its picture and a 2-pixel sunken border.
    iconPicture = new QLabel(this);
    iconPicture->setObjectName(QStringLiteral("picIcon"));
    const QPixmap icon = programIconPixmap();
    iconPicture->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    iconPicture->setPixmap(icon);
    iconPicture->setAlignment(Qt::AlignCenter);
    // Size in pixels, not twips: the pixmap plus 2 pixels of frame on each side, 36 by 36 for a
    // 32-pixel icon.
    iconPicture->setGeometry(px(240), px(240), icon.width() + 4, icon.height() + 4);
    iconPicture->setFocusPolicy(Qt::TabFocus);

    titleLabel = label("lblTitle", 1050, 240, 3885, 480);
    QFont titleFont = titleLabel->font();
    // A pixel size converted from twips, 22 pixels at 96 DPI, so the title follows the dialog's
    // DPI rather than the 9-point font.
    titleFont.setPixelSize(px(330));
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    versionLabel = label("lblVersion", 1050, 780, 3885, 225);
    descriptionLabel = label("lblDescription", 1050, 1125, 3885, 1290);
    descriptionLabel->setText(about::description());

    // An etched separator: a grey line with a white one just below it.
    const auto line = [this](const char *name, QColor colour, int x1, int y, int x2, int thickness) {
        auto *w = new QWidget(this);
        w->setObjectName(QLatin1String(name));
        w->setAutoFillBackground(true);
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, colour);
        w->setPalette(palette);
        // The width counts both end points: at 96 DPI, 90..5654 gives 6..377, which is 372 pixels;
        // the thickness is already in pixels.
        w->setGeometry(px(x1), px(y), px(x2) - px(x1) + 1, thickness);
        return w;
    };
    separatorLines[1] = line("Line1(1)", QColor(128, 128, 128), 90, 2445, 5654, 1);
    separatorLines[0] = line("Line1(0)", Qt::white, 105, 2460, 5654, 2);

    disclaimerLabel = label("lblDisclaimer", 255, 2625, 3630, 945);
    disclaimerLabel->setText(about::disclaimer());

    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("cmdOK"));
    place(okButton, 4125, 2625, 1500, 345);
    okButton->setDefault(true);
    sysInfoButton = new QPushButton(QStringLiteral("系统信息(&S)..."), this);
    sysInfoButton->setObjectName(QStringLiteral("cmdSysInfo"));
    place(sysInfoButton, 4140, 3075, 1485, 345);
    // Enter presses a button only while it has the focus, or OK otherwise.
    sysInfoButton->setAutoDefault(true);

    connect(okButton, &QPushButton::clicked, this, &frmAbout::onOkClicked);
    connect(sysInfoButton, &QPushButton::clicked, this, &frmAbout::onSysInfoClicked);

    // Tab cycles through OK, the picture and the system information button, then back to OK.
    setTabOrder(okButton, iconPicture);
    setTabOrder(iconPicture, sysInfoButton);
    setTabOrder(sysInfoButton, okButton);

    // The client area opens at a fixed place on the screen, not centred.
    QPoint origin;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        origin = screen->geometry().topLeft();
    // Without a primary screen the origin stays 0,0; at 96 DPI the offset is 156,129 pixels.
    setGeometry(QRect(origin + QPoint(px(leftTwips), px(topTwips)),
                      QSize(px(clientWidthTwips), px(clientHeightTwips))));
    setFixedSize(px(clientWidthTwips), px(clientHeightTwips));
}

void frmAbout::showTexts()
{
    setWindowTitle(about::windowCaption());
    titleLabel->setText(about::applicationTitle());
    versionLabel->setText(about::versionLine());
}

void frmAbout::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    okButton->setFocus(Qt::OtherFocusReason);
}

void frmAbout::onOkClicked()
{
    accept();
}

// Going through the click means Esc and the close button emit clicked and end in onOkClicked, so
// the dialog is accepted, not rejected.
void frmAbout::reject()
{
    // Esc and the window's close button press the OK button.
    okButton->click();
}

void frmAbout::onSysInfoClicked()
{
    m_sysInfo.StartSysInfo();
}

} // namespace corvane
