/*
 * Qt Test cases for the About dialog: its texts and their ideographic spaces, control positions at
 * 96 DPI, the etched separator, keyboard focus and keys, and the path to system information. Most
 * cases build an Opened, a dialog over the fakes from fakes.h, so nothing touches the real
 * registry or starts a program. One case uses the dialog the program itself opens, and one goes
 * through frmAbout::open. Pixel numbers assume 96 logical DPI, which the geometry case checks.
 */
#include "aboutinfo.h"
#include "fakes.h"
#include "frmabout.h"
#include "modaldialog.h"
#include "wrappinglabel.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

using namespace corvane;
using namespace corvane::test;
using corvane::testsupport::whenModal;

namespace {

QString spaces(int count)
{
    return QString(count, QChar(0x3000));
}

// Longest run of U+3000 that starts at `from`.
int spaceRun(const QString &text, qsizetype from)
{
    // Counts only while in range, so a start at or past the end gives 0.
    int n = 0;
    while (from + n < text.size() && text.at(from + n) == QChar(0x3000))
        ++n;
    return n;
}

// A dialog over fakes, shown and active, with its platform at hand.
struct Opened
{
    // Declared before the dialog, so the fakes are built first and destroyed after it, as frmAbout
    // requires.
    FakeRegistry registry;
    FakePrograms programs;
    FakeInfoBox infoBox;
    frmAbout dialog {registry, programs, infoBox};

    bool show()
    {
        dialog.show();
        // False if the window never becomes active; callers wrap this in QVERIFY.
        return QTest::qWaitForWindowActive(&dialog);
    }
};

} // namespace

class tst_FrmAbout : public QObject
{
    Q_OBJECT

private slots:
    void texts_areSetAtLoad_data();
    void texts_areSetAtLoad();
    void texts_haveTheirIdeographicSpaces();
    void contactLine_namesTeamMailAndPostalCode();
    void geometry_fixedClientAreaAtScreenPosition();
    void controls_sitWhereTheyBelong_data();
    void controls_sitWhereTheyBelong();
    void separator_isGreyOverWhite();
    void texts_fitTheirBoxes();
    void focus_startsOnOkAndTabsThroughIconAndSysInfo();
    void keys_escAlwaysClosesEnterUnlessOnSysInfo_data();
    void keys_escAlwaysClosesEnterUnlessOnSysInfo();
    void closeButton_closesLikeOk();
    void sysInfoFailure_showsMessageOnceAndDialogStays();
    void realDialog_messageBoxTitledCorvaneWithOneOk();
    void open_isModalAndLoadsAfreshEachTime();
};

void tst_FrmAbout::texts_areSetAtLoad_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");

    QTest::newRow("caption: 关于, one plain space, the title") << "caption" << QStringLiteral("关于 Corvane");
    QTest::newRow("title") << "lblTitle" << QStringLiteral("Corvane");
    QTest::newRow("version: 版本, one plain space, 0.0.3") << "lblVersion" << QStringLiteral("版本 0.0.3");
    QTest::newRow("OK button") << "cmdOK" << QStringLiteral("确定");
    QTest::newRow("system information button with access key S") << "cmdSysInfo"
                                                                 << QStringLiteral("系统信息(&S)...");
    QTest::newRow("description")
        << "lblDescription"
        << QStringLiteral("应用程序描述：") + spaces(16)
            + QStringLiteral("本试验程序是通过多媒体电脑及功放自动播放军号。可以模拟自动放号机的功能，对暂时还没有"
                             "放号机的部队非常实用，本程序对歌曲的数量和播放品质由计算机硬件决定，一般来说PMMX200"
                             "CPU、1G以上硬盘、32M内存、声卡就可满足。");
    QTest::newRow("notice") << "lblDisclaimer"
                            << QStringLiteral("敬告: ...") + spaces(17)
            + QStringLiteral("本程序是一个测试版本，如发现任何问题，请联系程序设计人。") + spaces(19)
            + QStringLiteral("Corvane 维护组") + spaces(1) + QStringLiteral("Email corvane@example.org邮编：100000");
}

void tst_FrmAbout::texts_areSetAtLoad()
{
    QFETCH(QString, control);
    QFETCH(QString, text);

    Opened o;
    QString shown;
    // The caption is the window title and labels are found by objectName; buttons are not QLabels,
    // so findChild misses them and the last two branches read them.
    if (control == QLatin1String("caption"))
        shown = o.dialog.windowTitle();
    else if (auto *label = o.dialog.findChild<QLabel *>(control))
        shown = label->text();
    else if (control == QLatin1String("cmdOK"))
        shown = o.dialog.okButton->text();
    else if (control == QLatin1String("cmdSysInfo"))
        shown = o.dialog.sysInfoButton->text();
    QCOMPARE(shown, text);
}

void tst_FrmAbout::texts_haveTheirIdeographicSpaces()
{
    const QString description = about::description();
    // The heading ends in three characters, so +3 points just past the colon.
    const qsizetype afterHeading = description.indexOf(QStringLiteral("描述：")) + 3;
    QCOMPARE(spaceRun(description, afterHeading), 16);
    // The total equals the run, so no ideographic space appears anywhere else.
    QCOMPARE(description.count(QChar(0x3000)), 16);

    const QString notice = about::disclaimer();
    QCOMPARE(spaceRun(notice, notice.indexOf(QStringLiteral("...")) + 3), 17);
    QCOMPARE(spaceRun(notice, notice.indexOf(QStringLiteral("设计人。")) + 4), 19);
    QCOMPARE(spaceRun(notice, notice.indexOf(QStringLiteral("维护组")) + 3), 1);
    // Example: 17 + 19 + 1 = 37, so the three runs account for every one.
    QCOMPARE(notice.count(QChar(0x3000)), 17 + 19 + 1);
    // The plain spaces are U+0020.
    QCOMPARE(about::windowCaption().at(2), QChar(0x20));
    QCOMPARE(about::versionLine().at(2), QChar(0x20));
}

void tst_FrmAbout::contactLine_namesTeamMailAndPostalCode()
{
    const QString notice = about::disclaimer();
    // The 19-space run is the only one that long, so the contact line starts right after it; +19
    // skips the run itself.
    const QString contact = notice.mid(notice.lastIndexOf(spaces(19)) + 19);
    const QRegularExpression shape(QStringLiteral(
        "^(.+)\\x{3000}Email [A-Za-z0-9._-]+@example\\.org邮编：[0-9]{6}$"));
    const QRegularExpressionMatch match = shape.match(contact);
    QVERIFY2(match.hasMatch(), qPrintable(contact));
    QCOMPARE(match.captured(1), QStringLiteral("Corvane 维护组"));
}

void tst_FrmAbout::geometry_fixedClientAreaAtScreenPosition()
{
    Opened o;
    QVERIFY(o.show());
    // The pixel numbers below hold only at this DPI.
    QCOMPARE(o.dialog.logicalDpiX(), 96);
    // 5730 x 3555 twips at 15 twips a pixel, client area at 2340, 1935.
    QCOMPARE(o.dialog.size(), QSize(382, 237));
    QCOMPARE(o.dialog.geometry().topLeft(), QPoint(156, 129));
    // Equal minimum and maximum sizes show the size is fixed.
    QCOMPARE(o.dialog.minimumSize(), o.dialog.maximumSize());
    const Qt::WindowFlags flags = o.dialog.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    // setModal in createControls makes this hold even without exec.
    QVERIFY(o.dialog.isModal());
    QVERIFY(!o.dialog.windowIcon().isNull());
    // A 32-pixel icon, which gives picIcon its 36-pixel box.
    QVERIFY(o.dialog.iconPicture->pixmap().size() == QSize(32, 32));
}

void tst_FrmAbout::controls_sitWhereTheyBelong_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("pixels");

    // Twips / 15.
    QTest::newRow("picIcon 240,240 540x540") << "picIcon" << QRect(16, 16, 36, 36);
    // Rounded to whole pixels: 3885 / 15 = 259 and 480 / 15 = 32.
    QTest::newRow("lblTitle 1050,240 3885x480") << "lblTitle" << QRect(70, 16, 259, 32);
    QTest::newRow("lblVersion 1050,780 3885x225") << "lblVersion" << QRect(70, 52, 259, 15);
    QTest::newRow("lblDescription 1050,1125 3885x1290") << "lblDescription" << QRect(70, 75, 259, 86);
    // Line widths count both end points: 377 - 6 + 1 = 372 and 377 - 7 + 1 = 371; heights are
    // already in pixels.
    QTest::newRow("Line1(1) 90..5654 at 2445") << "Line1(1)" << QRect(6, 163, 372, 1);
    QTest::newRow("Line1(0) 105..5654 at 2460, 2 px") << "Line1(0)" << QRect(7, 164, 371, 2);
    QTest::newRow("lblDisclaimer 255,2625 3630x945") << "lblDisclaimer" << QRect(17, 175, 242, 63);
    QTest::newRow("cmdOK 4125,2625 1500x345") << "cmdOK" << QRect(275, 175, 100, 23);
    // 4140 / 15 = 276 and 1485 / 15 = 99: one pixel further in on the left than OK, with the same
    // right edge at 375.
    QTest::newRow("cmdSysInfo 4140,3075 1485x345") << "cmdSysInfo" << QRect(276, 205, 99, 23);
}

void tst_FrmAbout::controls_sitWhereTheyBelong()
{
    QFETCH(QString, control);
    QFETCH(QRect, pixels);

    Opened o;
    const QHash<QString, QWidget *> controls {
        {QStringLiteral("picIcon"), o.dialog.iconPicture},
        {QStringLiteral("lblTitle"), o.dialog.titleLabel},
        {QStringLiteral("lblVersion"), o.dialog.versionLabel},
        {QStringLiteral("lblDescription"), o.dialog.descriptionLabel},
        {QStringLiteral("Line1(1)"), o.dialog.separatorLines[1]},
        {QStringLiteral("Line1(0)"), o.dialog.separatorLines[0]},
        {QStringLiteral("lblDisclaimer"), o.dialog.disclaimerLabel},
        {QStringLiteral("cmdOK"), o.dialog.okButton},
        {QStringLiteral("cmdSysInfo"), o.dialog.sysInfoButton},
    };
    QWidget *widget = controls.value(control);
    QVERIFY(widget);
    // geometry is relative to the dialog, so these are client-area pixels.
    QCOMPARE(widget->geometry(), pixels);
}

void tst_FrmAbout::separator_isGreyOverWhite()
{
    Opened o;
    // grab paints the dialog into a pixmap without showing it.
    const QImage image = o.dialog.grab().toImage();
    // Both ends and a middle column; the white line runs from x 7 to 377.
    for (int x : {7, 100, 377}) {
        // Row 163 is the grey line, and rows 164 and 165 are the two-pixel white line below it.
        QCOMPARE(QColor(image.pixel(x, 163)), QColor(128, 128, 128));
        QCOMPARE(QColor(image.pixel(x, 164)), QColor(Qt::white));
        QCOMPARE(QColor(image.pixel(x, 165)), QColor(Qt::white));
    }
}

void tst_FrmAbout::texts_fitTheirBoxes()
{
    Opened o;
    for (QLabel *label : {o.dialog.descriptionLabel, o.dialog.disclaimerLabel}) {
        auto *wrapping = qobject_cast<WrappingLabel *>(label);
        QVERIFY(wrapping);
        const int lines = wrapping->lineCount();
        // The font's pixel size serves as the height of one line.
        const int step = QFontInfo(wrapping->font()).pixelSize();
        // At least four lines, so a text that stays on one line shows up here.
        QVERIFY2(lines >= 4, qPrintable(label->objectName()));
        QVERIFY2(lines * step <= label->height(),
                 qPrintable(QStringLiteral("%1: %2 lines of %3 px in %4 px")
                                .arg(label->objectName()).arg(lines).arg(step).arg(label->height())));
    }
}

void tst_FrmAbout::focus_startsOnOkAndTabsThroughIconAndSysInfo()
{
    Opened o;
    QVERIFY(o.show());
    // The focus starts on OK, set by showEvent.
    QCOMPARE(QApplication::focusWidget(), o.dialog.okButton);
    QVERIFY(o.dialog.okButton->isDefault());
    // &S in the button text gives the Alt+S shortcut.
    QCOMPARE(o.dialog.sysInfoButton->shortcut(), QKeySequence(Qt::ALT | Qt::Key_S));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), o.dialog.iconPicture);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), o.dialog.sysInfoButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), o.dialog.okButton);
    // Backtab from OK wraps back to the system information button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), o.dialog.sysInfoButton);
}

void tst_FrmAbout::keys_escAlwaysClosesEnterUnlessOnSysInfo_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("sysInfoRuns");

    // closes is whether the dialog ends accepted through OK; sysInfoRuns is how many messages the
    // key press leaves behind.
    const int none = Qt::NoModifier;
    QTest::newRow("Esc on cmdOK closes") << "cmdOK" << int(Qt::Key_Escape) << none << true << 0;
    QTest::newRow("Esc on picIcon closes") << "picIcon" << int(Qt::Key_Escape) << none << true << 0;
    QTest::newRow("Esc on cmdSysInfo closes") << "cmdSysInfo" << int(Qt::Key_Escape) << none << true << 0;
    QTest::newRow("Enter on cmdOK closes") << "cmdOK" << int(Qt::Key_Enter) << none << true << 0;
    QTest::newRow("Return on cmdOK closes") << "cmdOK" << int(Qt::Key_Return) << none << true << 0;
    // On the picture, Enter goes to the default button, OK.
    QTest::newRow("Enter on picIcon closes") << "picIcon" << int(Qt::Key_Enter) << none << true << 0;
    QTest::newRow("Return on picIcon closes") << "picIcon" << int(Qt::Key_Return) << none << true << 0;
    // An auto-default button that has the focus takes Enter itself, so the dialog stays open.
    QTest::newRow("Enter on cmdSysInfo runs it") << "cmdSysInfo" << int(Qt::Key_Enter) << none << false << 1;
    QTest::newRow("Return on cmdSysInfo runs it") << "cmdSysInfo" << int(Qt::Key_Return) << none << false << 1;
    // The access key works from any focus and leaves the dialog open.
    QTest::newRow("Alt+S on cmdOK runs system information")
        << "cmdOK" << int(Qt::Key_S) << int(Qt::AltModifier) << false << 1;
    QTest::newRow("Space on cmdSysInfo runs it") << "cmdSysInfo" << int(Qt::Key_Space) << none << false << 1;
}

void tst_FrmAbout::keys_escAlwaysClosesEnterUnlessOnSysInfo()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, closes);
    QFETCH(int, sysInfoRuns);

    Opened o;
    QVERIFY(o.show());
    QWidget *target = focus == QLatin1String("cmdOK") ? static_cast<QWidget *>(o.dialog.okButton)
        : focus == QLatin1String("picIcon")            ? static_cast<QWidget *>(o.dialog.iconPicture)
                                                       : static_cast<QWidget *>(o.dialog.sysInfoButton);
    target->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), target);
    // Counts OK clicks, which is also how Esc closes the dialog.
    QSignalSpy okClicks(o.dialog.okButton, &QPushButton::clicked);

    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    // Checked before the wait and again after it, so a run of system information that closed the
    // dialog later would still be caught.
    QCOMPARE(o.dialog.isVisible(), !closes);
    QCOMPARE(okClicks.count(), closes ? 1 : 0);
    // Accepted, because the click reaches onOkClicked.
    if (closes)
        QCOMPARE(o.dialog.result(), int(QDialog::Accepted));
    // Without a registry every run ends in the message, once per run. An
    // access key presses its button with a short visible delay.
    QTRY_COMPARE(o.infoBox.shown.size(), sysInfoRuns);
    QCOMPARE(o.dialog.isVisible(), !closes);
}

void tst_FrmAbout::closeButton_closesLikeOk()
{
    Opened o;
    QVERIFY(o.show());
    QSignalSpy okClicks(o.dialog.okButton, &QPushButton::clicked);
    // close sends a close event, which QDialog turns into reject, and so into a click on OK.
    QVERIFY(o.dialog.close());
    QVERIFY(!o.dialog.isVisible());
    QCOMPARE(okClicks.count(), 1);
}

void tst_FrmAbout::sysInfoFailure_showsMessageOnceAndDialogStays()
{
    Opened o;
    // Fifteen bytes with a trailing NUL, which GetKeyValue drops.
    o.registry.setValue("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", 1, QByteArray("C:\\nowhere.exe\0", 15));
    QVERIFY(o.show());
    QTest::mouseClick(o.dialog.sysInfoButton, Qt::LeftButton);
    // The PATH value is started without a file test; the fake has nothing startable, so the start
    // fails.
    QCOMPARE(o.programs.startAttempts, QStringList {QStringLiteral("C:\\nowhere.exe")});
    QCOMPARE(o.infoBox.shown, QStringList {QStringLiteral("此时系统信息不可用")});
    QVERIFY(o.dialog.isVisible());
    // A second click gives a second message, since no state is kept between runs.
    QTest::mouseClick(o.dialog.sysInfoButton, Qt::LeftButton);
    QCOMPARE(o.infoBox.shown.size(), 2);
    QVERIFY(o.dialog.isVisible());
}

void tst_FrmAbout::realDialog_messageBoxTitledCorvaneWithOneOk()
{
    // The dialog the program opens: this system's registry (none here), the
    // real message box.
    frmAbout dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    QString title, text, okText;
    int buttons = -1;
    bool hadIcon = true;
    // Set up before the click, since the click blocks while the box runs; the callback reads the
    // box and then clicks OK to close it.
    whenModal([&](QWidget *modal) {
        auto *box = static_cast<QMessageBox *>(modal);
        title = box->windowTitle();
        text = box->text();
        buttons = int(box->buttons().size());
        // NoIcon is expected, as MessageInfoBox asks for it.
        hadIcon = box->icon() != QMessageBox::NoIcon;
        okText = box->button(QMessageBox::Ok)->text();
        box->button(QMessageBox::Ok)->click();
    }, &QMessageBox::staticMetaObject);
    QTest::mouseClick(dialog.sysInfoButton, Qt::LeftButton); // returns once the box is closed

    QCOMPARE(title, QStringLiteral("Corvane"));
    QCOMPARE(text, QStringLiteral("此时系统信息不可用"));
    QCOMPARE(buttons, 1);
    QCOMPARE(okText, QStringLiteral("确定"));
    QVERIFY(!hadIcon);
    // The dialog stays open after the message.
    QVERIFY(dialog.isVisible());
}

void tst_FrmAbout::open_isModalAndLoadsAfreshEachTime()
{
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    QStringList seen;
    const auto inspectAndEsc = [&] {
        // Null when the active modal widget is not a frmAbout; that case is recorded instead of
        // failing.
        auto *dialog = qobject_cast<frmAbout *>(QApplication::activeModalWidget());
        if (!dialog) {
            seen << QStringLiteral("no modal dialog");
            return;
        }
        QTRY_COMPARE(QApplication::activeWindow(), dialog);
        seen << dialog->windowTitle()
             << (QApplication::focusWidget() == dialog->okButton ? QStringLiteral("focus on cmdOK")
                                                              : QStringLiteral("focus elsewhere"));
        // Leave the focus elsewhere; the next opening must not inherit it.
        dialog->sysInfoButton->setFocus();
        // Esc on the focused system information button still closes the dialog through OK.
        QTest::keyClick(dialog->sysInfoButton, Qt::Key_Escape);
    };
    for (int i = 0; i < 2; ++i) {
        // Registered anew before each open, because open blocks until the dialog closes.
        whenModal([&](QWidget *) { inspectAndEsc(); });
        frmAbout::open(&owner);
    }
    QCOMPARE(seen, QStringList({QStringLiteral("关于 Corvane"), QStringLiteral("focus on cmdOK"),
                                QStringLiteral("关于 Corvane"), QStringLiteral("focus on cmdOK")}));
    // After both openings no modal dialog is left.
    QVERIFY(!QApplication::activeModalWidget());
    // The dialogs lived on open's stack, so none remains as a child of owner.
    QVERIFY(owner.findChildren<frmAbout *>().isEmpty());
}

QTEST_MAIN(tst_FrmAbout)
#include "tst_frmabout.moc"
