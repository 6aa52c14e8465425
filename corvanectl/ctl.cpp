/*
 * Implements corvanectl's command line. run() parses the words, checks which options each command
 * accepts, resolves the data folder and hands off to one function per command. Each command writes
 * results to the Console's out stream and messages to err, and returns Ok, Failed or Usage as the
 * exit status. Help texts are kept as constant literals marked for translation and passed through
 * Tr::tr only when printed. The schedule commands read a weekday's 55 fields through loadDay,
 * which reports unreadable indexes instead of stopping, and write through writeFields.
 */
#include "ctl.h"

#include "autostart.h"
#include "clocksync.h"
#include "datafolder.h"
#include "datescommand.h"
#include "fieldfile.h"
#include "fieldstore.h"
#include "filewriter.h"
#include "logcommand.h"
#include "passwordcheck.h"
#include "schedulecheck.h"
#include "schedulefiles.h"
#include "scheduletable.h"
#include "scheduletsv.h"
#include "translation.h"
#include "userservice.h"
#include "weekdays.h"
#include "weekview.h"

#include "clocktext.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

namespace corvane::ctl {

namespace {

// QT_TRANSLATE_NOOP only marks the literal for extraction and leaves the plain text in the binary;
// run() passes it through Tr::tr at the moment it is printed.
const char *const MainHelp = QT_TRANSLATE_NOOP(
    "corvanectl",
    "Usage: corvanectl [--dir DIR] COMMAND [ARGS...]\n"
    "\n"
    "Looks after corvane's data folder: the schedule files in DIR/setup, the\n"
    "manual-mode password, the bugle-call files, the duty log in DIR/log, and\n"
    "the login autostart.\n"
    "\n"
    "Options:\n"
    "  --dir DIR   the data folder, the one corvane runs in (default: the\n"
    "              launcher's, $CORVANE_DATA_DIR, else ~/Corvane); commands\n"
    "              that write name it on standard error\n"
    "  --help      this text; COMMAND --help shows the help of one command\n"
    "\n"
    "Commands:\n"
    "  show [--day D]             the schedule of one weekday (default today)\n"
    "  show --week                the seven weekdays side by side\n"
    "  export [--day D]           all weekdays (or one) as TSV on standard output\n"
    "  import FILE|-              write the rows of a TSV file (- = standard input)\n"
    "  copy-day FROM TO...        copy all 55 fields of one weekday to others\n"
    "  check [--day D]            list what will never sound (exit 1 if anything)\n"
    "  log [--date DATE] [--days N]  what sounded, and what did not (default today)\n"
    "  dates [set DATE N|off | unset DATE | import FILE]\n"
    "                             dates that play another weekday's table, or none\n"
    "  password [--stdin]         set the manual-mode password, stored as a hash\n"
    "  autostart on|off|status    start corvane at login, or not\n"
    "  service on|off|status      sound the calls from boot, with nobody logged in\n"
    "  fieldfile read FILE        print the text of a field file\n"
    "  fieldfile write FILE TEXT  write TEXT as a field file\n"
    "\n"
    "Days: 1..7 (Sunday = 1), sun/sunday, mon/monday, ..., 星期日 (星期天),\n"
    "星期一 ... 星期六, 周一 ... 周日, or today.\n"
    "Exit status: 0 done, 1 failed (check: problems found), 2 wrong command line.\n");

// Pairs a command name with its help literal; both are static C strings, so the table below can be
// a constant array.
struct CommandHelp
{
    const char *name;
    const char *text;
};

// Every command run() accepts must have an entry here, because an empty commandHelp() result is
// how run() rejects an unknown command; a new command without help text is refused.
const CommandHelp CommandHelps[] = {
    {"show",
     QT_TRANSLATE_NOOP("corvanectl",
     "Usage: corvanectl [--dir DIR] show [--day D]\n"
     "       corvanectl [--dir DIR] show --week\n"
     "\n"
     "Prints the schedule of weekday D (default today): each bugle call with its\n"
     "five times, each music and news item with its time and file. Fields whose\n"
     "file is missing show \"未设定\", as corvane shows them.\n"
     "--week prints the seven weekdays side by side, Sunday first, one row a\n"
     "field, so that a week can be read at a glance.\n")},
    {"export",
     QT_TRANSLATE_NOOP("corvanectl",
     "Usage: corvanectl [--dir DIR] export [--day D]\n"
     "\n"
     "Writes all weekdays (or weekday D) to standard output as UTF-8 TSV, one\n"
     "row per field:\n"
     "  weekday <TAB> index <TAB> role <TAB> text\n"
     "weekday 1..7 (Sunday = 1), index 0..54, role a caption such as\n"
     "\"起床号 时间1\", \"音乐一 时间\" or \"新闻五 文件\", text the rest of the line.\n"
     "A field that cannot be read is left out and reported (exit 1), and so\n"
     "is output that cannot be written (a full disk).\n")},
    {"import",
     QT_TRANSLATE_NOOP("corvanectl",
     "Usage: corvanectl [--dir DIR] import FILE|-\n"
     "\n"
     "Reads rows in the form of export (from FILE, or standard input for -) and\n"
     "writes those fields; fields without a row are left alone. Every row is\n"
     "checked first: weekday 1..7, index 0..54, four columns, text on one line,\n"
     "no field twice, and the role, when not empty, must be the role of that\n"
     "index (so a row moved to the wrong index is caught; an empty role is\n"
     "accepted). One bad row and nothing is written; each bad row is reported\n"
     "as FILE:LINE. Blank lines and lines starting with # are skipped.\n"
     "The new files are written in full before any old one is replaced: when\n"
     "one cannot be written (a full disk, say), nothing is changed.\n")},
    {"copy-day",
     QT_TRANSLATE_NOOP("corvanectl",
     "Usage: corvanectl [--dir DIR] copy-day FROM TO...\n"
     "\n"
     "Copies all 55 fields of weekday FROM to each weekday TO. A field of FROM\n"
     "whose file is missing is copied as \"未设定\". Nothing is written when a\n"
     "file of FROM cannot be read, and nothing is changed when one of the new\n"
     "files cannot be written.\n"
     "Example: corvanectl copy-day mon tue wed thu fri\n")},
    {"check",
     QT_TRANSLATE_NOOP("corvanectl",
     "Usage: corvanectl [--dir DIR] check [--day D]\n"
     "\n"
     "Lists what will never sound, for all weekdays (or weekday D):\n"
     "  - time fields that are neither \"未设定\" nor a time hh:mm:ss\n"
     "  - music and news items with a time whose file will not sound: a missing\n"
     "    file (for a Windows path D:\\... also where it was looked for, in the\n"
     "    drive folder D of DIR), a network path, MIDI without a soundfont, and\n"
     "    the same for the entries of their playlists, by playlist and line\n"
     "  - bugle-call files missing from DIR (起床号.mp3 ... 熄灯号.mp3,\n"
     "    紧急集合号.mp3)\n"
     "  - several items set for the same second, of which only one is heard\n"
     "  - field files that cannot be read\n"
     "  - a password file that cannot be used (not a regular file, damaged,\n"
     "    empty, not a valid hash), which keeps manual mode locked\n"
     "  - a recording folder in DIR/path.dat that the recorder cannot use: a\n"
     "    Windows path left by the old PC (D:\\录音), a folder that is missing,\n"
     "    not a folder or not writable; with where to set another\n"
     "  - lines of the dates file (DIR/setup/dates.txt) that count for nothing,\n"
     "    as FILE:LINE and why: a date the calendar lacks, a weekday outside\n"
     "    1..7, a date given twice, anything else\n"
     "A problem repeated on several weekdays is one line that names them\n"
     "(\"星期一-星期五 (2-6) ...\", \"every day ...\").\n"
     "Exit status 0 when nothing was found, 1 when something was.\n"
     "It also warns, on standard error and without changing the exit status,\n"
     "when the system clock is not synchronised by a time service: calls sound\n"
     "by this PC's clock, right or wrong.\n")},
    {"log",
     QT_TRANSLATE_NOOP("corvanectl",
     "Usage: corvanectl [--dir DIR] log [--date YYYY-MM-DD] [--days N]\n"
     "\n"
     "Prints the duty log that corvane keeps in DIR/log, one file a day\n"
     "(YYYY-MM-DD.tsv): every call and item it sounded or could not sound,\n"
     "manual plays, the emergency call, 停号, and the recorder's steps. Columns:\n"
     "  time     when the command went out, HH:MM:SS.mmm\n"
     "  field    the schedule field whose time fired (0..54); - for manual\n"
     "           plays, the emergency call, 停号 and the recorder\n"
     "  role     such as \"起床号 时间1\", \"手动 音乐一\", \"紧急集合号\", \"停号\",\n"
     "           \"录音 新闻联播\"\n"
     "  file     the file as the field names it\n"
     "  outcome  played (its first sound reached the output), missing (no such\n"
     "           file), failed (it could not be played), stopped (stopped before\n"
     "           its first sound, by a later call or 停号); for the recorder\n"
     "           armed, started, saved, discarded (不存储), skipped (a start\n"
     "           time the clock jumped over) or failed; lost (lines of the log\n"
     "           itself that could not be written); quit (the operator ended\n"
     "           corvane with 退出); from the launcher crashed (corvane ended\n"
     "           abnormally and was started again), hung (it stopped answering\n"
     "           and was ended and started again) and restarted (it runs again\n"
     "           after starts that failed at once); handover (who plays the\n"
     "           calls from which second on: the service corvaned or a corvane\n"
     "           window)\n"
     "  detail   why it failed, the length of a recording\n"
     "Tabs, line breaks and backslashes in a text are shown as \\t, \\n, \\\\.\n"
     "\n"
     "--date DATE  the last day shown (default today)\n"
     "--days N     how many days up to DATE, oldest first (default 1, at most 366)\n"
     "Exit status 0; 1 when a day's file is there but cannot be read.\n")},
    {"dates", DatesHelp},
    {"password",
     QT_TRANSLATE_NOOP("corvanectl",
     "Usage: corvanectl [--dir DIR] password [--stdin]\n"
     "\n"
     "Sets the password that unlocks manual play in corvane. Asks for it twice\n"
     "without echo, or reads one line from standard input with --stdin. Writes\n"
     "DIR/setup/passwordfile.dat holding an Argon2id hash of the password, never\n"
     "the password itself, readable by its owner only (mode 0600). corvane\n"
     "reads it at its next start. To have no password, delete that file; a\n"
     "file that is there but cannot be used keeps manual mode locked.\n")},
    {"autostart",
     QT_TRANSLATE_NOOP("corvanectl",
     "Usage: corvanectl [--dir DIR] autostart on|off|status\n"
     "\n"
     "on      adds a login autostart entry that starts corvane through the\n"
     "        installed launcher corvane-launcher, in the user's data folder\n"
     "        (~/Corvane), or in DIR when --dir DIR is given. The launcher\n"
     "        starts corvane again, in the same folder, 2 s after it ends\n"
     "        abnormally (a crash, a kill; noted as \"crashed\" in the duty\n"
     "        log), and ends and restarts one that stopped answering for 30 s\n"
     "        (\"hung\"); 退出 ends it for good. Starts that fail at once (no\n"
     "        display yet) are tried again at pauses doubling up to a minute,\n"
     "        for as long as the session lasts.\n"
     "off     removes it\n"
     "status  says whether it is there, and whether a crash is followed by\n"
     "        a restart\n"
     "The entry is $XDG_CONFIG_HOME/autostart/corvane.desktop\n"
     "(~/.config/autostart/corvane.desktop when XDG_CONFIG_HOME is not set).\n")},
    {"service",
     QT_TRANSLATE_NOOP("corvanectl",
     "Usage: corvanectl [--dir DIR] service on|off|status\n"
     "\n"
     "on      writes the systemd user unit corvaned.service, which runs corvaned\n"
     "        (the calls with no display and nobody logged in) in the user's\n"
     "        data folder (~/Corvane), or in DIR with --dir DIR; enables and\n"
     "        starts it (systemctl --user enable --now), and turns lingering on\n"
     "        for the user (loginctl enable-linger), so that it starts at boot\n"
     "        before anyone logs in. systemd restarts it whenever it ends, and\n"
     "        ends and restarts it when it stops answering for 30 s. A corvane\n"
     "        window started in the folder takes the calls over from it and\n"
     "        gives them back when it ends. Also says what the PC needs for\n"
     "        sound with nobody logged in: the user in the group audio, and a\n"
     "        sound server enabled as a user service.\n"
     "off     stops, disables and removes the unit (lingering stays on)\n"
     "status  says whether the unit is there, enabled and running, whether\n"
     "        lingering is on, and the same about sound\n"
     "The unit is $XDG_CONFIG_HOME/systemd/user/corvaned.service\n"
     "(~/.config/systemd/user/corvaned.service when XDG_CONFIG_HOME is not set).\n")},
    {"fieldfile",
     QT_TRANSLATE_NOOP("corvanectl",
     "Usage: corvanectl fieldfile read FILE\n"
     "       corvanectl fieldfile write FILE TEXT\n"
     "\n"
     "read   prints the text of the field file FILE as UTF-8, followed by a\n"
     "       newline; exit 1 with a message when it cannot be read\n"
     "write  writes TEXT to FILE as a field file (replacing it in one step;\n"
     "       when it cannot be written, FILE stays as it was)\n"
     "FILE is taken relative to the current folder, not --dir.\n")},
};

// Linear search by exact name. An empty result for an unknown name serves run() both as the test
// for a known command and to decide whether a usage error points at command-specific help.
QString commandHelp(const QString &name)
{
    for (const CommandHelp &h : CommandHelps) {
        if (name == QLatin1String(h.name))
            return Tr::tr(h.text);
    }
    return {};
}

// Example: weekday 2 gives weekdayCaption(2) followed by " (2)", so both the caption and the
// number appear in messages.
QString dayLabel(int weekday)
{
    return QStringLiteral("%1 (%2)").arg(weekdayCaption(weekday)).arg(weekday);
}

// The result of one pass over the command line. Options may stand before or after the command,
// since positional words are collected wherever they appear.
struct Arguments
{
    QString dir;
    QString day;
    bool dayGiven = false;
    // A null QString here, and in days, means the option was not given; run() tests isNull, so an
    // empty value still counts as given.
    QString date;
    // Kept as text and checked by the log branch of run(), so a bad number is reported with the
    // log command's help.
    QString days;
    bool stdinFlag = false;
    bool week = false; // show --week
    bool help = false;
    QStringList positional;
    // The first parse error only; parsing stops at it, so later words are neither checked nor
    // collected.
    QString error;
};

Arguments parseArguments(const QStringList &args)
{
    Arguments a;
    // After "--" every word is positional, even one that starts with "-".
    bool optionsEnded = false;
    for (int k = 0; k < args.size(); ++k) {
        const QString &arg = args[k];
        // A lone "-" is positional, so import can take it as standard input.
        if (optionsEnded || arg == QLatin1String("-") || !arg.startsWith(u'-')) {
            a.positional << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Matches "--name=VALUE" or "--name VALUE" and returns true whenever the word is this
        // option, even with the value missing. That can only happen at the last word, so the loop
        // ends anyway with the error set.
        auto value = [&](const QString &name, QString &target) {
            if (arg.startsWith(name + u'=')) {
                target = arg.mid(name.size() + 1);
                return true;
            }
            if (arg == name) {
                if (k + 1 >= args.size()) {
                    a.error = Tr::tr("%1 needs a value").arg(name);
                } else {
                    // The next word is taken even if it starts with "-", so "--dir --help" sets
                    // the folder to "--help".
                    target = args[++k];
                }
                return true;
            }
            return false;
        };
        if (value(QStringLiteral("--dir"), a.dir))
            continue;
        // dayGiven records the option apart from its text, so an empty "--day=" still counts as
        // given and reaches parseDays, which rejects it.
        if (value(QStringLiteral("--day"), a.day)) {
            a.dayGiven = true;
            continue;
        }
        // --days is tried only when the word is not --date; "--days" neither equals "--date" nor
        // starts with "--date=", so the two never clash.
        if (value(QStringLiteral("--date"), a.date) || value(QStringLiteral("--days"), a.days))
            continue;
        if (arg == QLatin1String("--stdin")) {
            a.stdinFlag = true;
        } else if (arg == QLatin1String("--week")) {
            a.week = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            a.help = true;
        } else {
            // Any other word starting with "-", such as "-d", is an unknown option.
            a.error = Tr::tr("unknown option %1").arg(arg);
        }
        if (!a.error.isEmpty())
            break;
    }
    return a;
}

// Returns Usage, exit 2 in the main help, and names the command's own help when a known command is
// given.
int usageError(Console &c, const QString &message, const QString &command = {})
{
    c.err << "corvanectl: " << message << '\n';
    if (command.isEmpty())
        c.err << Tr::tr("Try corvanectl --help.") << '\n';
    else
        c.err << Tr::tr("Try corvanectl %1 --help.").arg(command) << '\n';
    return Usage;
}

// All failures share the "corvanectl: " prefix on standard error and return Failed.
int fail(Console &c, const QString &message)
{
    c.err << "corvanectl: " << message << '\n';
    return Failed;
}

int failWrite(Console &c, const WriteResult &result)
{
    return fail(c, writeFailureText(result));
}

// Called before any work, so a mistyped --dir fails here instead of reading an empty schedule from
// a folder that is not there.
bool existingDir(const QString &dir, Console &c)
{
    if (QFileInfo(dir).isDir())
        return true;
    fail(c, Tr::tr("the data folder %1 does not exist; give another with --dir DIR").arg(dir));
    return false;
}

// A command about to write into the data folder without --dir names the
// folder it chose, so the administrator sees which corvane will read it.
void sayDataFolder(const DataFolder &folder, Console &c)
{
    // With --dir the operator named the folder already, so nothing is said.
    if (!folder.fromOption)
        c.err << "corvanectl: " << Tr::tr("data folder %1").arg(QDir::toNativeSeparators(folder.path)) << '\n';
}

} // namespace

int fieldfileRead(const QString &file, Console &c)
{
    // examine distinguishes a missing file from an unreadable one, and each gets its own message;
    // any other status prints the text with a trailing newline.
    const FieldFile::LoadResult field = FieldFile::examine(file);
    if (field.status == FieldFile::LoadResult::Missing)
        return fail(c, Tr::tr("%1: no such file").arg(file));
    if (field.status == FieldFile::LoadResult::Unreadable)
        return fail(c, Tr::tr("%1: cannot be read as a field file: %2").arg(file, field.reason));
    c.out << field.text << '\n';
    return Ok;
}

int fieldfileWrite(const QString &file, const QString &text, Console &c)
{
    // The if-initialiser keeps the WriteResult for the failure text; its bool conversion is the
    // success test.
    if (const WriteResult written = FieldFile::save(file, text); !written)
        return failWrite(c, written);
    return Ok;
}

int show(const QString &dir, int weekday, Console &c)
{
    using T = ScheduleTable;
    ScheduleTable table;
    QList<int> unreadable;
    // loadDay fills the table and lists the indexes it could not read rather than failing, so the
    // day is still printed and the gaps are reported afterwards.
    loadDay(ScheduleFiles(dir), table, weekday, unreadable);
    auto cell = [&](int index) {
        // An unreadable field shows a marker instead of whatever the table holds at that index.
        return unreadable.contains(index) ? Tr::tr("<unreadable>") : table.field(index);
    };

    c.out << dayLabel(weekday) << "  " << QDir::toNativeSeparators(dir) << '\n';
    for (int row = 0; row < T::BugleCallCount; ++row) {
        c.out << T::bugleCallCaption(row);
        for (int column = 0; column < T::TimesPerCall; ++column)
            c.out << "  " << cell(T::bugleTimeIndex(row, column));
        c.out << '\n';
    }
    for (int item = 1; item <= T::ItemCount; ++item) {
        // The role's text up to its first space names the item; a role such as "音乐一 时间" gives
        // "音乐一".
        c.out << fieldRole(T::musicTimeIndex(item)).section(u' ', 0, 0) << "  "
              << cell(T::musicTimeIndex(item)) << "  " << cell(T::musicPathIndex(item)) << '\n';
    }
    for (int item = 1; item <= T::ItemCount; ++item) {
        c.out << fieldRole(T::newsTimeIndex(item)).section(u' ', 0, 0) << "  "
              << cell(T::newsTimeIndex(item)) << "  " << cell(T::newsPathIndex(item)) << '\n';
    }
    // The errors follow the whole table on standard error, so out always holds the complete
    // schedule, with markers where fields failed.
    for (int i : std::as_const(unreadable))
        fail(c, Tr::tr("%1 cannot be read").arg(ScheduleFiles(dir).fieldPath(i, weekday)));
    return unreadable.isEmpty() ? Ok : Failed;
}

int exportTsv(const QString &dir, const QList<int> &weekdays, Console &c)
{
    const ScheduleFiles files(dir);
    bool complete = true;
    for (int weekday : weekdays) {
        ScheduleTable table;
        QList<int> unreadable;
        loadDay(files, table, weekday, unreadable);
        // Every index from 0 to FieldCount-1 gets its own row, in the weekday, index, role, text
        // form that import reads back.
        for (int i = 0; i < ScheduleTable::FieldCount; ++i) {
            if (unreadable.contains(i)) {
                fail(c, Tr::tr("%1 cannot be read; its row is left out").arg(files.fieldPath(i, weekday)));
                complete = false;
                continue;
            }
            QString text = table.field(i);
            // A row is one line, so a multi-line field would break the TSV. CRLF is replaced first
            // so it becomes one space, not two: "a\r\nb" gives "a b".
            if (text.contains(u'\n') || text.contains(u'\r')) {
                c.err << "corvanectl: "
                      << Tr::tr("warning: weekday %1 field %2 holds a line break; it is exported as a blank")
                             .arg(weekday)
                             .arg(i)
                      << '\n';
                text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
                text.replace(u'\r', u' ');
                text.replace(u'\n', u' ');
            }
            c.out << tsvRow(weekday, i, text);
        }
    }
    // Unreadable fields leave their rows out while the rest is still exported; the status tells
    // the caller the output is incomplete.
    return complete ? Ok : Failed;
}

int importTsv(const QString &dir, QIODevice &input, const QString &inputName, Console &c)
{
    // The whole input is parsed before anything is written. With any row error nothing is
    // imported, and every error is listed as NAME:LINE, NAME being the file given or <stdin>.
    const QByteArray bytes = input.readAll();
    QList<TsvError> errors;
    const QList<FieldValue> rows = parseScheduleTsv(bytes, errors);
    if (!errors.isEmpty()) {
        for (const TsvError &e : std::as_const(errors))
            c.err << inputName << ':' << e.line << ": " << e.message << '\n';
        return fail(c, Tr::tr("%1 bad row(s); nothing was imported").arg(errors.size()));
    }
    if (const WriteResult written = writeFields(ScheduleFiles(dir), rows); !written)
        return failWrite(c, written);
    c.out << Tr::tr("imported %1 field(s) into %2")
                 .arg(rows.size())
                 .arg(QDir::toNativeSeparators(ScheduleFiles(dir).setupDir()))
          << '\n';
    return Ok;
}

// FROM is read once, and any unreadable field stops the copy before writing, so no target receives
// a partial day.
int copyDay(const QString &dir, int from, const QList<int> &to, Console &c)
{
    const ScheduleFiles files(dir);
    ScheduleTable table;
    QList<int> unreadable;
    loadDay(files, table, from, unreadable);
    if (!unreadable.isEmpty()) {
        for (int i : std::as_const(unreadable))
            c.err << "corvanectl: " << Tr::tr("%1 cannot be read").arg(files.fieldPath(i, from)) << '\n';
        return fail(c, Tr::tr("nothing was copied"));
    }
    QList<FieldValue> values;
    QStringList targets;
    for (int day : to) {
        // Copying a day onto itself is skipped with a note rather than an error; the other targets
        // still get the fields.
        if (day == from) {
            c.err << "corvanectl: " << Tr::tr("skipping %1: it is the day copied from").arg(dayLabel(day)) << '\n';
            continue;
        }
        // The fields for all targets go into one list, written in a single writeFields call.
        for (int i = 0; i < ScheduleTable::FieldCount; ++i)
            values.append({day, i, table.field(i)});
        targets << dayLabel(day);
    }
    if (const WriteResult written = writeFields(files, values); !written)
        return failWrite(c, written);
    // When every target was skipped, values is empty, the write still runs, and the message names
    // "no day".
    c.out << Tr::tr("copied the 55 fields of %1 to %2")
                 .arg(dayLabel(from), targets.isEmpty() ? Tr::tr("no day") : targets.join(QStringLiteral(", ")))
          << '\n';
    return Ok;
}

int check(const QString &dir, const QList<int> &weekdays, Console &c)
{
    // The Console may carry its own clock source; otherwise this local KernelClockSync is queried.
    const KernelClockSync kernelClock;
    // Clock warnings go to err and are never findings, so they do not change the exit status.
    for (const QString &warning : checkClockSync(c.clockSync ? *c.clockSync : kernelClock))
        c.err << "corvanectl: " << Tr::tr("warning: %1").arg(warning) << '\n';
    QStringList findings = checkSchedule(dir, weekdays);
    // Problems in the dates file are added whatever weekdays were asked for.
    findings << checkDatesFile(dir);
    for (const QString &f : findings)
        c.out << f << '\n';
    if (findings.isEmpty()) {
        c.out << Tr::tr("no problems found") << '\n';
        return Ok;
    }
    // Failed, exit 1, whenever any finding was printed, with the count after the list.
    c.out << Tr::tr("%1 problem(s) found").arg(findings.size()) << '\n';
    return Failed;
}

int setPassword(const QString &dir, const QString &password, Console &c)
{
    // An empty password is refused outright; deleting the file is the only way to have none.
    if (password.isEmpty())
        return fail(c, Tr::tr("the password is empty; to have no password, delete setup/passwordfile.dat"));
    const ScheduleFiles files(dir);
    // When the setup folder cannot be made, that shows up as the save failing below.
    if (!QFileInfo(files.setupDir()).isDir())
        files.createSetupDir();
    const QString hash = hashPassword(password);
    // An empty hash means hashing failed, and nothing is saved then.
    if (hash.isEmpty())
        return fail(c, Tr::tr("hashing the password failed (out of memory?); nothing was written"));
    // Readable by its owner only: a hash can be attacked offline by anyone
    // who can read it.
    if (const WriteResult written = FieldFile::save(files.passwordPath(), hash, 0600); !written)
        return failWrite(c, written);
    c.out << Tr::tr("password set: %1 holds its Argon2id hash; corvane uses it from its next start")
                 .arg(QDir::toNativeSeparators(files.passwordPath()))
          << '\n';
    return Ok;
}

int autostart(const QString &action, const QString &configHome, const QString &dataDir, Console &c)
{
    // The caller has already checked there is exactly one action word; a word other than the three
    // below ends in a usage error.
    const QString path = Autostart::entryPath(configHome);
    if (action == QLatin1String("status")) {
        // Status has four outcomes, and all return Ok: on with restart, on from an entry without
        // the restart option, present but switched off inside, and absent.
        if (Autostart::isOn(configHome) && Autostart::restartsAfterCrash(configHome))
            c.out << Tr::tr("autostart is on: %1 starts %2 at login, which starts corvane again 2 s after it "
                            "ends abnormally (a crash, a kill); 退出 ends it for good")
                         .arg(path, Autostart::launcherName())
                  << '\n';
        else if (Autostart::isOn(configHome))
            c.out << Tr::tr("autostart is on: %1 starts %2 at login, but corvane is not started again after a "
                            "crash (an older entry); run corvanectl autostart on to renew it")
                         .arg(path, Autostart::launcherName())
                  << '\n';
        else if (QFileInfo::exists(path))
            c.out << Tr::tr("autostart is off: %1 is there but switched off inside").arg(path) << '\n';
        else
            c.out << Tr::tr("autostart is off: %1 does not exist").arg(path) << '\n';
        return Ok;
    }
    if (action == QLatin1String("on")) {
        // The autostart folder may not exist on a fresh account, so it is created first.
        if (!QDir().mkpath(QFileInfo(path).path()))
            return fail(c, Tr::tr("cannot create the folder %1").arg(QFileInfo(path).path()));
        const QByteArray entry = Autostart::entry(dataDir);
        // Autostart::entry returns empty only for a data folder with a line break.
        if (entry.isEmpty())
            return fail(c, Tr::tr("a data folder with a line break cannot be started from an autostart entry"));
        if (const WriteResult written = writeFile(path, entry); !written)
            return failWrite(c, written);
        c.out << Tr::tr("autostart on: wrote %1; %2 starts corvane at the next login in %3, and again 2 s after "
                        "it ends abnormally (退出 ends it for good)")
                     .arg(path, Autostart::launcherName(),
                          dataDir.isEmpty() ? Tr::tr("the user's data folder (~/Corvane)") : dataDir)
              << '\n';
        // The entry is written either way, since its Exec line names the launcher without a path;
        // a launcher missing from PATH only adds a note.
        if (QStandardPaths::findExecutable(Autostart::launcherName()).isEmpty())
            c.err << "corvanectl: "
                  << Tr::tr("note: %1 is not on PATH yet; install corvane (make install) for the entry to work")
                         .arg(Autostart::launcherName())
                  << '\n';
        return Ok;
    }
    if (action == QLatin1String("off")) {
        // Removing an entry that is not there succeeds, so off can be run repeatedly.
        if (!QFileInfo::exists(path)) {
            c.out << Tr::tr("autostart was already off: %1 does not exist").arg(path) << '\n';
            return Ok;
        }
        if (!QFile::remove(path))
            return fail(c, Tr::tr("cannot remove %1").arg(path));
        c.out << Tr::tr("autostart off: removed %1").arg(path) << '\n';
        return Ok;
    }
    return usageError(c, Tr::tr("autostart takes on, off or status"), QStringLiteral("autostart"));
}

namespace {

bool parseDays(const QStringList &texts, QList<int> &days, Console &c, const QString &command)
{
    // Each word becomes a weekday 1..7; parseWeekday returns 0 for a word it does not know, and
    // the first such word ends with a usage error for the command.
    for (const QString &t : texts) {
        const int day = parseWeekday(t);
        if (day == 0) {
            usageError(c, Tr::tr("unknown weekday \"%1\"").arg(t), command);
            return false;
        }
        days << day;
    }
    return true;
}

std::optional<QString> readPasswordLine(Console &c)
{
    // The Console may have no input stream, which counts as no password.
    if (!c.in)
        return std::nullopt;
    QByteArray line = c.in->readLine();
    // A trailing LF and then a CR are removed, so both "pw\n" and "pw\r\n" give "pw".
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(line);
    // The raw bytes are wiped as soon as they are decoded. Invalid UTF-8 gives no password, rather
    // than one that contains replacement characters.
    wipeSecret(line);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString outputFailureText(const QString &reason)
{
    // A separate text without a reason, so no dangling ": " is printed.
    if (reason.isEmpty())
        return Tr::tr("cannot write to standard output");
    return Tr::tr("cannot write to standard output: %1").arg(reason);
}

int run(const QStringList &arguments, Console &c)
{
    // Checks run in this order: parse errors, help, unknown commands, then options the command
    // does not take. Only after that is the data folder resolved.
    const Arguments a = parseArguments(arguments);
    const QString command = a.positional.value(0);
    if (!a.error.isEmpty())
        return usageError(c, a.error, commandHelp(command).isEmpty() ? QString() : command);
    // "help TOPIC" prints that topic. Plain "corvanectl" without --help prints the main help to
    // err and returns Usage; --help or "help" prints it to out and returns Ok, as does "help" with
    // an unknown topic.
    if (command.isEmpty() || command == QLatin1String("help")) {
        const QString topic = a.positional.value(1);
        if (!topic.isEmpty() && !commandHelp(topic).isEmpty()) {
            c.out << commandHelp(topic);
            return Ok;
        }
        if (!a.help && command.isEmpty()) {
            c.err << Tr::tr(MainHelp);
            return Usage;
        }
        c.out << Tr::tr(MainHelp);
        return Ok;
    }
    if (commandHelp(command).isEmpty())
        return usageError(c, Tr::tr("unknown command \"%1\"").arg(command));
    if (a.help) {
        c.out << commandHelp(command);
        return Ok;
    }

    // Drops the command word; "copy-day mon tue" gives {"mon", "tue"}.
    const QStringList args = a.positional.mid(1);
    const bool takesDay = command == QLatin1String("show") || command == QLatin1String("export")
        || command == QLatin1String("check");
    if (a.dayGiven && !takesDay)
        return usageError(c, Tr::tr("%1 takes no --day").arg(command), command);
    if (a.week && command != QLatin1String("show"))
        return usageError(c, Tr::tr("%1 takes no --week").arg(command), command);
    if (a.week && a.dayGiven)
        return usageError(c, Tr::tr("show takes --day or --week, not both"), command);
    if (a.stdinFlag && command != QLatin1String("password"))
        return usageError(c, Tr::tr("%1 takes no --stdin").arg(command), command);
    // isNull, not isEmpty, so "--date=" on another command is still rejected.
    if ((!a.date.isNull() || !a.days.isNull()) && command != QLatin1String("log"))
        return usageError(c, Tr::tr("%1 takes no --date or --days").arg(command), command);
    // A negative high means no upper limit, as copy-day uses.
    auto expectArgs = [&](int low, int high) {
        return args.size() >= low && (high < 0 || args.size() <= high);
    };

    // fieldfile works on a path relative to the current folder and never resolves the data folder,
    // so it is handled before the folder code.
    if (command == QLatin1String("fieldfile")) {
        const QString sub = args.value(0);
        if (sub == QLatin1String("read") && expectArgs(2, 2))
            return fieldfileRead(args[1], c);
        if (sub == QLatin1String("write") && expectArgs(3, 3))
            return fieldfileWrite(args[1], args[2], c);
        return usageError(c, Tr::tr("expected fieldfile read FILE or fieldfile write FILE TEXT"), command);
    }
    if (command == QLatin1String("autostart")) {
        if (!expectArgs(1, 1))
            return usageError(c, Tr::tr("autostart takes on, off or status"), command);
        // Without --dir the entry names no folder: the launcher decides at login.
        const QString dataDir = a.dir.isEmpty() ? QString() : DataFolder::resolve(a.dir).path;
        return autostart(args[0], Autostart::configHome(), dataDir, c);
    }

    if (command == QLatin1String("service")) {
        if (!expectArgs(1, 1))
            return usageError(c, Tr::tr("service takes on, off or status"), command);
        // Unlike autostart, service always gets a resolved folder, with or without --dir.
        return service(args[0], Autostart::configHome(), DataFolder::resolve(a.dir).path, c);
    }

    // The rest work on the data folder.
    const DataFolder folder = DataFolder::resolve(a.dir);
    const QString dir = folder.path;
    QList<int> days;
    // A bad --day is rejected before the folder's existence is checked.
    if (a.dayGiven && !parseDays({a.day}, days, c, command))
        return Usage;

    if (takesDay) {
        if (!expectArgs(0, 0))
            return usageError(c, Tr::tr("%1 takes no arguments besides --day").arg(command), command);
        if (!existingDir(dir, c))
            return Failed;
        if (command == QLatin1String("show") && a.week)
            return showWeek(dir, c);
        // Without --day, show uses today's weekday number, while export and check cover all seven
        // days, Sunday = 1 first.
        if (command == QLatin1String("show"))
            return show(dir, days.isEmpty() ? weekdayNumber(QDate::currentDate()) : days[0], c);
        if (days.isEmpty())
            days = {1, 2, 3, 4, 5, 6, 7};
        if (command == QLatin1String("export"))
            return exportTsv(dir, days, c);
        return check(dir, days, c);
    }
    if (command == QLatin1String("dates")) {
        if (!existingDir(dir, c))
            return Failed;
        return dates(dir, args, c);
    }
    if (command == QLatin1String("log")) {
        if (!expectArgs(0, 0))
            return usageError(c, Tr::tr("log takes no arguments besides --date and --days"), command);
        QDate last = QDate::currentDate();
        if (!a.date.isNull()) {
            last = QDate::fromString(a.date, QStringLiteral("yyyy-MM-dd"));
            if (!last.isValid() || a.date.size() != 10)
                return usageError(c, Tr::tr("--date wants a date YYYY-MM-DD, not \"%1\"").arg(a.date), command);
        }
        int count = 1;
        if (!a.days.isNull()) {
            bool ok = false;
            count = a.days.toInt(&ok);
            // The range 1..366 caps the output at one year of daily files.
            if (!ok || count < 1 || count > 366)
                return usageError(c, Tr::tr("--days wants a number 1..366, not \"%1\"").arg(a.days), command);
        }
        if (!existingDir(dir, c))
            return Failed;
        return showLog(dir, last, count, c);
    }
    if (command == QLatin1String("import")) {
        if (!expectArgs(1, 1))
            return usageError(c, Tr::tr("import takes one FILE, or - for standard input"), command);
        if (!existingDir(dir, c))
            return Failed;
        sayDataFolder(folder, c);
        // "import -" reads the Console's input, which may be absent.
        if (args[0] == QLatin1String("-")) {
            if (!c.in)
                return fail(c, Tr::tr("no standard input"));
            return importTsv(dir, *c.in, QStringLiteral("<stdin>"), c);
        }
        // The file name as given becomes the prefix of row errors, such as "rows.tsv:3: ...".
        QFile file(args[0]);
        if (!file.open(QIODevice::ReadOnly))
            return fail(c, Tr::tr("%1: %2").arg(args[0], file.errorString()));
        return importTsv(dir, file, args[0], c);
    }
    if (command == QLatin1String("copy-day")) {
        if (!expectArgs(2, -1))
            return usageError(c, Tr::tr("copy-day takes FROM and at least one TO"), command);
        QList<int> from;
        QList<int> to;
        // FROM and every TO are parsed before the folder is checked, and only the first bad word
        // is reported.
        if (!parseDays({args[0]}, from, c, command) || !parseDays(args.mid(1), to, c, command))
            return Usage;
        if (!existingDir(dir, c))
            return Failed;
        sayDataFolder(folder, c);
        return copyDay(dir, from[0], to, c);
    }
    if (command == QLatin1String("password")) {
        if (!expectArgs(0, 0))
            return usageError(c, Tr::tr("password takes no arguments; it asks, or reads --stdin"), command);
        if (!existingDir(dir, c))
            return Failed;
        sayDataFolder(folder, c);
        // --stdin reads a single line, with no second entry to compare.
        if (a.stdinFlag) {
            const std::optional<QString> line = readPasswordLine(c);
            if (!line)
                return fail(c, Tr::tr("no password line (valid UTF-8) on standard input"));
            return setPassword(dir, *line, c);
        }
        // Without a way to read a secret, there is no terminal to ask on.
        if (!c.readSecret)
            return fail(c, Tr::tr("no terminal to ask on; use --stdin"));
        std::optional<QByteArray> first = c.readSecret(Tr::tr("New password: "));
        if (!first)
            return fail(c, Tr::tr("no terminal to ask on; use --stdin"));
        // Both entries are read before comparing; a missing second entry counts as a mismatch.
        std::optional<QByteArray> second = c.readSecret(Tr::tr("Repeat the password: "));
        const bool same = second && *first == *second;
        // The text is taken before the buffers are wiped, and both buffers are wiped whether or
        // not they match.
        const QString password = QString::fromUtf8(*first);
        wipeSecret(*first);
        if (second)
            wipeSecret(*second);
        if (!same)
            return fail(c, Tr::tr("the two entries differ; the password is unchanged"));
        return setPassword(dir, password, c);
    }
    // Reached only by a command that has a help entry but no branch above.
    return usageError(c, Tr::tr("unknown command \"%1\"").arg(command));
}

} // namespace corvane::ctl
