/*
 * A dialog that lists the dates from today on that sound by another weekday's table or not at all,
 * and lets the user add or remove them. Every change reloads DateExceptions from the data folder,
 * applies the change, saves, and reports a failed load or save through Notice. The list is then
 * rebuilt from the file by showDates, so it always shows what was stored. Each item carries its
 * date under Qt::UserRole; adding uses it to reselect the new row, and removing uses it to know
 * which date to unset.
 */
#include "datesdialog.h"

#include "notice.h"
#include "systemlayout.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <functional>

namespace corvane {

namespace {

// Sunday is weekday 1, as the tables are numbered.
QString weekdayNameOf(const QDate &date)
{
    // dayOfWeek counts Monday 1 to Sunday 7, and % 7 + 1 turns that into Sunday 1 to Saturday 7:
    // Sunday 7 gives 1, Monday 1 gives 2, Saturday 6 gives 7.
    return systemlayout::weekdayName(date.dayOfWeek() % 7 + 1);
}

} // namespace

QString DatesDialog::lineOf(const DateException &exception)
{
    QString line = DateExceptions::dateText(exception.date) + u' ' + weekdayNameOf(exception.date) + u' '
        + (exception.isOff() ? QStringLiteral("不放号")
                             : QStringLiteral("按%1的表").arg(systemlayout::weekdayName(exception.weekday)));
    // The comment is appended trimmed, and only when it is not blank.
    if (!exception.comment.trimmed().isEmpty())
        line += u' ' + exception.comment.trimmed();
    return line;
}

DatesDialog::DatesDialog(const QString &dataFolder, const QDate &today, Notice &notice, QWidget *parent)
    : QDialog(parent)
    , m_dataFolder(dataFolder)
    , m_today(today)
    , m_notice(notice)
{
    setObjectName(QStringLiteral("datesDialog"));
    setWindowTitle(QStringLiteral("节假日与调休"));

    datesList = new QListWidget(this);
    datesList->setObjectName(QStringLiteral("datesList"));
    dateEdit = new QDateEdit(today, this);
    dateEdit->setObjectName(QStringLiteral("dateEdit"));
    dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dateEdit->setCalendarPopup(true);
    // Dates before today cannot be picked, which matches the list, since it only shows today and
    // later.
    dateEdit->setMinimumDate(today);
    tableChoice = new QComboBox(this);
    tableChoice->setObjectName(QStringLiteral("tableChoice"));
    // In the tables' order: Sunday (1) .. Saturday (7), then none.
    for (int weekday = 1; weekday <= 7; ++weekday)
        tableChoice->addItem(QStringLiteral("按%1的表").arg(systemlayout::weekdayName(weekday)), weekday);
    // Weekdays 1..7 are stored as item data, and 0 is stored for the no-sound choice.
    tableChoice->addItem(QStringLiteral("不放号"), 0);
    addButton = new QPushButton(QStringLiteral("添加"), this);
    addButton->setObjectName(QStringLiteral("addDate"));
    removeButton = new QPushButton(QStringLiteral("删除"), this);
    removeButton->setObjectName(QStringLiteral("removeDate"));
    closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("closeDates"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("今天及以后按别的星期放号或不放号的日期："), this), 0, 0, 1, 3);
    layout->addWidget(datesList, 1, 0, 1, 3);
    layout->addWidget(dateEdit, 2, 0);
    layout->addWidget(tableChoice, 2, 1);
    layout->addWidget(addButton, 2, 2);
    layout->addWidget(removeButton, 3, 1);
    layout->addWidget(closeButton, 3, 2);

    connect(addButton, &QPushButton::clicked, this, &DatesDialog::addClicked);
    connect(removeButton, &QPushButton::clicked, this, &DatesDialog::removeClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(datesList, &QListWidget::currentRowChanged, this,
            [this](int row) { removeButton->setEnabled(row >= 0); });
    showDates();
}

void DatesDialog::showDates()
{
    datesList->clear();
    DateExceptions dates;
    // When loading fails, the error text is shown as the only entry and the list is disabled, so
    // nothing can be selected or removed.
    if (!dates.load(m_dataFolder)) {
        datesList->addItem(dates.readError());
        datesList->setEnabled(false);
        removeButton->setEnabled(false);
        return;
    }
    datesList->setEnabled(true);
    for (const DateException &exception : dates.exceptionsFrom(m_today)) {
        auto *item = new QListWidgetItem(lineOf(exception), datesList);
        item->setData(Qt::UserRole, exception.date);
    }
    removeButton->setEnabled(datesList->currentRow() >= 0);
}

bool DatesDialog::edit(const std::function<void(DateExceptions &)> &change)
{
    DateExceptions dates;
    // A failed load leaves the file untouched and returns false before change runs.
    if (!dates.load(m_dataFolder)) {
        m_notice.tell(QStringLiteral("节假日没有改：%1").arg(dates.readError()));
        return false;
    }
    change(dates);
    const WriteResult saved = dates.save();
    if (!saved) {
        m_notice.tell(QStringLiteral("节假日没有改：%1").arg(saved.message()));
        return false;
    }
    return true;
}

void DatesDialog::addClicked()
{
    const QDate date = dateEdit->date();
    const int weekday = tableChoice->currentData().toInt();
    edit([&](DateExceptions &dates) { dates.set(date, weekday); });
    // The list is rebuilt even when the edit failed, so it shows what the file actually holds.
    showDates();
    // The row with the added date is selected again; if it is missing, for example because saving
    // failed, nothing is selected.
    for (int row = 0; row < datesList->count(); ++row) {
        if (datesList->item(row)->data(Qt::UserRole).toDate() == date)
            datesList->setCurrentRow(row);
    }
}

void DatesDialog::removeClicked()
{
    const QListWidgetItem *item = datesList->currentItem();
    if (!item)
        return;
    const QDate date = item->data(Qt::UserRole).toDate();
    edit([&](DateExceptions &dates) { dates.unset(date); });
    showDates();
}

} // namespace corvane
