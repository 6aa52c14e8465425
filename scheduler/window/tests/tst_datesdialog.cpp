// The date exceptions edited from the main window: each change is written
// at once to setup/dates.txt over the file as it stands, the list shows the
// dates from today on, and a change that cannot be written is told and
// changes nothing.
#include "datesdialog.h"
#include "dateexceptions.h"
#include "fakes.h"
#include "filepermissions.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;

namespace {

// A fixed day keeps the listing and the earliest date that can be picked independent of when the
// test runs.
const QDate Today(2027, 2, 1); // a Monday

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The row texts of the dialog's list, from top to bottom.
QStringList listed(const DatesDialog &dialog)
{
    QStringList lines;
    for (int row = 0; row < dialog.datesList->count(); ++row)
        lines << dialog.datesList->item(row)->text();
    return lines;
}

// Creates the parent folders first, because the dates file sits in its own folder under the start
// folder. A failing QVERIFY here returns only from this helper, not from the test.
void writeText(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class tst_DatesDialog : public QObject
{
    Q_OBJECT
private slots:
    void lists_datesFromTodayOn();
    void add_writesTheDateAndListsIt_data();
    void add_writesTheDateAndListsIt();
    void remove_takesTheDateOutKeepingTheRest();
    void failedWrite_isToldAndChangesNothing();
};

// The first date lies before Today, so it is not listed. The table numbers are shown as weekdays,
// 1 as Sunday's table and 2 as Monday's, "off" as 不放号, and the text after '#' ends the line.
void tst_DatesDialog::lists_datesFromTodayOn()
{
    QTemporaryDir dir;
    writeText(DateExceptions::filePath(dir.path()),
              "2027-01-01 1 # 元旦\n2027-02-06 1 # 春节\n2027-02-20 2 # 调休\n2027-10-01 off\n");
    FakeNotice notice;
    DatesDialog dialog(dir.path(), Today, notice);
    QCOMPARE(listed(dialog), (QStringList{"2027-02-06 星期六 按星期日的表 春节", "2027-02-20 星期六 按星期一的表 调休",
                                          "2027-10-01 星期五 不放号"}));
    // No date before Today can be picked for a new exception.
    QCOMPARE(dialog.dateEdit->minimumDate(), Today);
    // With no row chosen there is nothing to remove.
    QVERIFY(!dialog.removeButton->isEnabled());
}

// Each row gives the table chosen, the line expected in the file, and the text expected in the
// list.
void tst_DatesDialog::add_writesTheDateAndListsIt_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Monday's table on a Saturday") << QStringLiteral("按星期一的表") << QByteArray("2027-02-20 2")
                                                  << QStringLiteral("2027-02-20 星期六 按星期一的表");
    QTest::newRow("no calls at all") << QStringLiteral("不放号") << QByteArray("2027-02-20 off")
                                     << QStringLiteral("2027-02-20 星期六 不放号");
}

void tst_DatesDialog::add_writesTheDateAndListsIt()
{
    QFETCH(QString, choice);
    QFETCH(QByteArray, line);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    FakeNotice notice;
    DatesDialog dialog(dir.path(), Today, notice);
    dialog.dateEdit->setDate(QDate(2027, 2, 20));
    dialog.tableChoice->setCurrentText(choice);
    // Checks that the choice took: setCurrentText leaves a non-editable combo box unchanged for a
    // text it does not hold.
    QCOMPARE(dialog.tableChoice->currentText(), choice);
    QTest::mouseClick(dialog.addButton, Qt::LeftButton);
    QVERIFY(notice.messages.isEmpty());
    // The line must end with a newline; on failure the whole file is printed.
    QVERIFY2(fileBytes(DateExceptions::filePath(dir.path())).contains(line + '\n'),
             fileBytes(DateExceptions::filePath(dir.path())).constData());
    QCOMPARE(listed(dialog), QStringList{shown});
    // The added date becomes the current row, which is what enables Remove.
    QCOMPARE(dialog.datesList->currentRow(), 0);
    QVERIFY(dialog.removeButton->isEnabled());
}

// The file is read again for each change: a date set meanwhile by
// corvanectl stays, and comments stay.
void tst_DatesDialog::remove_takesTheDateOutKeepingTheRest()
{
    QTemporaryDir dir;
    const QString path = DateExceptions::filePath(dir.path());
    writeText(path, "# 2027\n2027-02-20 2 # 调休\n");
    FakeNotice notice;
    DatesDialog dialog(dir.path(), Today, notice);
    // Rewritten after the dialog has read the file, adding a date the dialog has never seen.
    writeText(path, "# 2027\n2027-02-20 2 # 调休\n2027-10-01 off # 演习\n");
    dialog.datesList->setCurrentRow(0);
    QTest::mouseClick(dialog.removeButton, Qt::LeftButton);
    // The leading comment and the date added behind the dialog's back both stay; only the removed
    // line goes.
    QCOMPARE(fileBytes(path), QByteArray("# 2027\n2027-10-01 off # 演习\n"));
    // The comment after '#' appears at the end of the listed text.
    QCOMPARE(listed(dialog), QStringList{"2027-10-01 星期五 不放号 演习"});
    QVERIFY(notice.messages.isEmpty());
}

void tst_DatesDialog::failedWrite_isToldAndChangesNothing()
{
    QTemporaryDir dir;
    const QString path = DateExceptions::filePath(dir.path());
    writeText(path, "2027-02-20 2\n");
    // The setup folder can be read but not written by the user the test
    // runs as: the new file cannot go in.
    const auto readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    QVERIFY(QFile::setPermissions(dir.path(), readable));
    QVERIFY(QFile::setPermissions(QFileInfo(path).absolutePath(), readable));
    testsupport::FilePermissionsOfNobody nobody;
    FakeNotice notice;
    DatesDialog dialog(dir.path(), Today, notice);
    dialog.dateEdit->setDate(QDate(2027, 3, 1));
    dialog.tableChoice->setCurrentText(QStringLiteral("不放号"));
    QTest::mouseClick(dialog.addButton, Qt::LeftButton);
    // Exactly one message for the failed write.
    QCOMPARE(notice.messages.size(), 1);
    QVERIFY2(notice.messages.first().startsWith(QStringLiteral("节假日没有改：")), qPrintable(notice.messages.first()));
    // Both the file and the list still hold only the date that was there before.
    QCOMPARE(fileBytes(path), QByteArray("2027-02-20 2\n"));
    QCOMPARE(listed(dialog), QStringList{"2027-02-20 星期六 按星期一的表"});
}

QTEST_MAIN(tst_DatesDialog)
#include "tst_datesdialog.moc"
