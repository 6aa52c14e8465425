// The program's start as the composition root wires it: the banner slides
// in, its hand-over creates the main window (whose start-up creates `setup`
// in the current folder), titles and shows it; the main window's "关于"
// opens the About dialog. A double click on the banner ends the program
// before any of that.
#include "blockguard.h"
#include "clock.h"
#include "confirmation.h"
#include "filedialog.h"
#include "frmabout.h"
#include "logo.h"
#include "modaldialog.h"
#include "notice.h"
#include "player.h"
#include "scheduletable.h"
#include "screenmetrics.h"
#include "dutyengine.h"
#include "system.h"

#include <QAction>
#include <QPushButton>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

using namespace corvane;
using corvane::testsupport::BlockGuard;
using corvane::testsupport::whenModal;

namespace {

// The engine started in the hand-over gets this player, so opening or stopping sound does nothing
// during the tests.
class SilentPlayer final : public Player
{
public:
    void stop() override {}
    void openAt(const QString &, TimePoint) override {}
};

// Every open request comes back cancelled (std::nullopt).
class NoFileDialog final : public FileDialog
{
public:
    std::optional<QString> getOpenFileName(const QString &, const QString &, const QStringList &) override
    {
        return std::nullopt;
    }
};

// Every question is answered no.
class NoConfirmation final : public Confirmation
{
public:
    bool ask(const QString &) override { return false; }
};

// Messages are dropped.
class NoNotice final : public Notice
{
public:
    void tell(const QString &) override {}
};

// The program's objects, wired as corvane's main() wires them, in a folder
// of their own.
struct Program
{
    // The folder the program runs in; the constructor makes it current, so `setup` lands here and
    // goes when it is removed.
    QTemporaryDir dir;
    // Members are initialised before the constructor body changes folder, so this holds the
    // runner's folder for the destructor to restore.
    QString previousDir = QDir::currentPath();
    VirtualClock clock {QDateTime(QDate(2026, 12, 16), QTime(9, 0))}; // a Wednesday
    FixedScreen screen {QRect(0, 0, 1024, 768), 96};
    SilentPlayer player;
    NoFileDialog fileDialog;
    NoConfirmation confirmation;
    NoNotice notice;
    // Takes clock and player by reference; declared after them, so they are built before the
    // engine and destroyed after it.
    DutyEngine engine{clock, player};
    // Stays null until the banner's hand-over runs; the tests poll it to see that the hand-over
    // happened.
    std::unique_ptr<corvane::system> window;
    // Counts hand-over calls: 1 after a normal start, and 0 when a double click ended the banner.
    int windowsCreated = 0;
    std::unique_ptr<logo> splash;

    Program()
    {
        // The folder changes before the banner exists, so QDir::currentPath() in the hand-over
        // resolves to the temporary folder.
        QDir::setCurrent(dir.path());
        // The hand-over captures this, so the destructor resets splash before the members the
        // lambda uses are destroyed.
        splash = std::make_unique<logo>(clock, screen, [this](const QString &caption) {
            ++windowsCreated;
            engine.start(QDir::currentPath());
            // The About callback reads window.get() when it is clicked, not when it is captured,
            // so it parents the dialog to the window just made.
            window = std::make_unique<corvane::system>(engine, fileDialog, confirmation, notice,
                                                       std::function<void()>(),
                                                       [this] { frmAbout::open(window.get()); });
            window->setWindowTitle(caption);
            window->show();
        });
        splash->show();
    }
    ~Program()
    {
        // The window goes first, then the banner, and then the old folder is restored while `dir`
        // still exists; the member destructors remove `dir` after this body.
        window.reset();
        splash.reset();
        QDir::setCurrent(previousDir);
    }
    // True only for a folder: a plain file named `setup` counts as absent.
    bool setupExists() const { return QFileInfo(dir.filePath(QStringLiteral("setup"))).isDir(); }
};

} // namespace

class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void slideEnds_mainWindowLoadsTitledAndShown();
    void aboutMenu_opensAboutDialogModally();
    void doubleClick_endsProgramBeforeMainWindowLoads();
    void notARegularFile_startUpCompletes_data();
    void notARegularFile_startUpCompletes();
};

void tst_Startup::slideEnds_mainWindowLoadsTitledAndShown()
{
    Program program;
    QVERIFY(program.dir.isValid());
    // Nothing of the main window exists during the slide.
    QVERIFY(!program.setupExists());
    // Polls the event loop for up to 30 s while the slide runs to its hand-over.
    QTRY_VERIFY_WITH_TIMEOUT(program.window != nullptr, 30000);
    QCOMPARE(program.windowsCreated, 1);
    QVERIFY(program.setupExists());
    QCOMPARE(program.window->windowTitle(), QStringLiteral("星期三放号程序"));
    QVERIFY(program.window->isVisible());
    QVERIFY(!program.splash->isVisible());
    QCOMPARE(program.splash->motion().steps(), 84);
    // A late timer tick after the hand-over must not create a second window.
    QCoreApplication::processEvents();
    QCOMPARE(program.windowsCreated, 1);
}

void tst_Startup::aboutMenu_opensAboutDialogModally()
{
    Program program;
    QTRY_VERIFY_WITH_TIMEOUT(program.window != nullptr, 30000);
    QVERIFY(QTest::qWaitForWindowExposed(program.window.get()));

    QString seen;
    // Registered before the trigger, because the trigger blocks until the dialog closes; the
    // meta-object argument lets the static_cast rely on the widget being a frmAbout.
    whenModal([&](QWidget *modal) {
        auto *dialog = static_cast<frmAbout *>(modal);
        seen = dialog->windowTitle();
        QVERIFY(dialog->parentWidget() == program.window.get());
        dialog->okButton->click();
    }, &frmAbout::staticMetaObject);
    QVERIFY(program.window->aboutAction);
    program.window->aboutAction->trigger(); // returns once the dialog is closed
    QCOMPARE(seen, QStringLiteral("关于 Corvane"));
    QVERIFY(!QApplication::activeModalWidget());
    // The closed dialog is not kept as a child of the window.
    QVERIFY(program.window->findChildren<frmAbout *>().isEmpty());
}

void tst_Startup::doubleClick_endsProgramBeforeMainWindowLoads()
{
    Program program;
    // Runs on every slide tick; at step 20 the double click lands mid-slide.
    connect(program.splash->slideTimer, &QTimer::timeout, this, [&] {
        if (program.splash->motion().steps() == 20)
            QTest::mouseDClick(program.splash.get(), Qt::LeftButton, {}, QPoint(100, 50));
    });
    // exec returns 0 when the program's end stops this loop, and 99 from the guard after 30 s, so
    // a banner that ignores the click fails the comparison.
    QEventLoop programLoop;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &programLoop, [&] { programLoop.exit(99); });
    guard.start(30000);
    QCOMPARE(programLoop.exec(), 0);
    guard.stop();

    QCOMPARE(program.windowsCreated, 0);
    QVERIFY(!program.window);
    QVERIFY(!program.setupExists());
    // Nothing at all was written, not just `setup`.
    QVERIFY(QDir(program.dir.path()).isEmpty());
}

// name is the entry's name inside setup/, kind is what sits there instead of a regular file, and
// locked is whether manual mode must stay locked.
void tst_Startup::notARegularFile_startUpCompletes_data()
{
    QTest::addColumn<QString>("name");   // in setup/
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("locked");    // manual mode stays locked
    QTest::newRow("FIFO as today's field file") << "timer0_4.time" << "fifo" << false;
    QTest::newRow("FIFO as the password file") << "passwordfile.dat" << "fifo" << true;
    QTest::newRow("link to a FIFO as a field file") << "timer54_4.time" << "link to fifo" << false;
    QTest::newRow("link to an endless device as the password file")
        << "passwordfile.dat" << "link to zero" << true;
    QTest::newRow("folder as a field file") << "timer44_4.time" << "folder" << false;
}

void tst_Startup::notARegularFile_startUpCompletes()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, locked);
    Program program; // a Wednesday: today's files end in _4
    // The banner is only shown at this point and the slide needs the event loop, so `setup` and
    // its odd entry exist before the start-up runs.
    QVERIFY(QDir(program.dir.path()).mkdir(QStringLiteral("setup")));
    const QString path = program.dir.filePath(QStringLiteral("setup/") + name);
    // The FIFO for the link case lives outside setup/, so only the link is in the folder the
    // start-up reads.
    const QString fifo = program.dir.filePath(QStringLiteral("pipe"));
    if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
    } else if (kind == QLatin1String("link to fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0);
        QVERIFY(QFile::link(fifo, path));
    } else if (kind == QLatin1String("link to zero")) {
        // /dev/zero yields bytes without end, so a reader with no size limit would never finish.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
        QVERIFY(QDir().mkdir(path));
    }

    {
        // A start-up that opened the FIFO would wait for a writer for ever.
        BlockGuard guard(60);
        QTRY_VERIFY_WITH_TIMEOUT(program.window != nullptr, 30000);
    }
    QVERIFY(program.window->isVisible());
    // Each field shows the placeholder: the odd entry gave no content, and the fields with no file
    // give none either.
    for (int k = 0; k < ScheduleTable::FieldCount; ++k)
        QCOMPARE(program.window->table().field(k), ScheduleTable::placeholder());
    // When the password file is the odd entry, manual mode stays locked; in the field-file rows it
    // unlocks.
    program.window->manualModeAction->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(program.window->manualUnlocked(), !locked);
    // The start-up left what it found alone.
    QCOMPARE(QFileInfo(path).isSymLink(), kind.startsWith(QLatin1String("link")));
    QCOMPARE(QFileInfo(path).isDir(), kind == QLatin1String("folder"));
}

QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
