<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>corvanectl</name>
    <message>
        <source>field %1 %2</source>
        <translation>字段 %1 %2</translation>
    </message>
    <message>
        <source>ends with a line break</source>
        <translation>末尾有换行</translation>
    </message>
    <message>
        <source>ends with a blank</source>
        <translation>末尾有空格</translation>
    </message>
    <message>
        <source>%1: %2 cannot be read as a field file</source>
        <translation>%1：%2 无法作为字段文件读取</translation>
    </message>
    <message>
        <source>%1: %2 is not a time hh:mm:ss (such as 06:30:00), so it never sounds</source>
        <translation>%1：%2 不是 hh:mm:ss 格式的时间（如 06:30:00），永远不会放号</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; %3; it sounds at %2</source>
        <translation>%1：“%2”%3；在 %2 放号</translation>
    </message>
    <message>
        <source>%1 at %2</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>%1: %2 items are set for the same second (%3); only &quot;%4&quot; is heard</source>
        <translation>%1：%2 项设在同一秒（%3）；只能听到“%4”</translation>
    </message>
    <message>
        <source>password: %1 cannot be used (%2), so manual mode stays locked; set the password again with corvanectl password, or delete the file to have none</source>
        <translation>口令：%1 无法使用（%2），手动放号一直锁着；请用 corvanectl password 重新设置口令，或删除该文件以不设口令</translation>
    </message>
    <message>
        <source>every day</source>
        <translation>每天</translation>
    </message>
    <message>
        <source>type a folder of this PC (such as %1) in the path field of the recorder window (录音 in corvane, or quenlix) and press 确定</source>
        <translation>请在录音窗口（corvane 的“录音”，或 quenlix）的路径栏里输入本机的一个文件夹（如 %1），再按“确定”</translation>
    </message>
    <message>
        <source>recording folder: %1 cannot be read (%2); %3</source>
        <translation>录音文件夹：%1 无法读取（%2）；%3</translation>
    </message>
    <message>
        <source>recording folder: %1 names no folder, so nothing can be recorded; %2</source>
        <translation>录音文件夹：%1 没有写文件夹，什么也录不下来；%2</translation>
    </message>
    <message>
        <source>recording folder: %1 names %2, a folder of the old Windows PC, which this PC does not have; %3</source>
        <translation>录音文件夹：%1 写的是 %2，这是旧 Windows 电脑上的文件夹，本机没有；%3</translation>
    </message>
    <message>
        <source>recording folder: %1 names %2, which does not exist; create it, or %3</source>
        <translation>录音文件夹：%1 写的是 %2，该文件夹不存在；请建立它，或%3</translation>
    </message>
    <message>
        <source>recording folder: %1 names %2, which is not a folder; %3</source>
        <translation>录音文件夹：%1 写的是 %2，它不是文件夹；%3</translation>
    </message>
    <message>
        <source>recording folder: %1 names %2, which this user cannot write; %3</source>
        <translation>录音文件夹：%1 写的是 %2，当前用户无权写入；%3</translation>
    </message>
    <message>
        <source>folder: the bugle-call file &quot;%1&quot; is missing from %2</source>
        <translation>文件夹：%2 里缺少号音文件“%1”</translation>
    </message>
    <message>
        <source>clock: the system clock is not synchronised by a time service, so calls sound by a clock that may be wrong; turn on time synchronisation (systemd-timesyncd, chrony or ntp)</source>
        <translation>时钟：系统时钟没有由时间服务同步，放号所依据的时钟可能不准；请打开时间同步（systemd-timesyncd、chrony 或 ntp）</translation>
    </message>
    <message>
        <source>clock: cannot tell whether the system clock is synchronised (%1)</source>
        <translation>时钟：无法判断系统时钟是否已同步（%1）</translation>
    </message>
    <message>
        <source>Usage: corvanectl [--dir DIR] show [--day D]
       corvanectl [--dir DIR] show --week

Prints the schedule of weekday D (default today): each bugle call with its
five times, each music and news item with its time and file. Fields whose
file is missing show &quot;未设定&quot;, as corvane shows them.
--week prints the seven weekdays side by side, Sunday first, one row a
field, so that a week can be read at a glance.
</source>
        <translation>用法：corvanectl [--dir DIR] show [--day D]
      corvanectl [--dir DIR] show --week

显示星期 D（默认今天）的时间表：每种号的五个时间，每个音乐和新闻项目的
时间和文件。文件不存在的字段显示“未设定”，与 corvane 显示的一样。
--week 把一周七天并排显示，星期日在前，一行一个字段，一眼就能看清一周。
</translation>
    </message>
    <message>
        <source>Usage: corvanectl [--dir DIR] export [--day D]

Writes all weekdays (or weekday D) to standard output as UTF-8 TSV, one
row per field:
  weekday &lt;TAB&gt; index &lt;TAB&gt; role &lt;TAB&gt; text
weekday 1..7 (Sunday = 1), index 0..54, role a caption such as
&quot;起床号 时间1&quot;, &quot;音乐一 时间&quot; or &quot;新闻五 文件&quot;, text the rest of the line.
A field that cannot be read is left out and reported (exit 1), and so
is output that cannot be written (a full disk).
</source>
        <translation>用法：corvanectl [--dir DIR] export [--day D]

把所有星期（或星期 D）以 UTF-8 TSV 写到标准输出，一个字段一行：
  星期 &lt;TAB&gt; 序号 &lt;TAB&gt; 角色 &lt;TAB&gt; 文本
星期 1..7（星期日 = 1），序号 0..54，角色是“起床号 时间1”、“音乐一 时间”
或“新闻五 文件”这样的名称，文本是这一行余下的部分。
无法读取的字段被略去并报告（退出码 1）；无法写出的输出（磁盘已满）也一样。
</translation>
    </message>
    <message>
        <source>Usage: corvanectl [--dir DIR] import FILE|-

Reads rows in the form of export (from FILE, or standard input for -) and
writes those fields; fields without a row are left alone. Every row is
checked first: weekday 1..7, index 0..54, four columns, text on one line,
no field twice, and the role, when not empty, must be the role of that
index (so a row moved to the wrong index is caught; an empty role is
accepted). One bad row and nothing is written; each bad row is reported
as FILE:LINE. Blank lines and lines starting with # are skipped.
The new files are written in full before any old one is replaced: when
one cannot be written (a full disk, say), nothing is changed.
</source>
        <translation>用法：corvanectl [--dir DIR] import FILE|-

读取 export 格式的各行（来自 FILE，- 表示标准输入），写入这些字段；没有
对应行的字段保持不变。先检查每一行：星期 1..7，序号 0..54，四列，文本只占
一行，同一字段不出现两次，角色不为空时必须是该序号的角色（这样挪错序号的
行会被发现；空的角色可以接受）。只要有一行错，就什么也不写；每个错行以
FILE:LINE 报告。空行和以 # 开头的行被跳过。
新文件全部写完之后才替换旧文件：其中一个写不成（比如磁盘已满），就什么
也不改动。
</translation>
    </message>
    <message>
        <source>Usage: corvanectl [--dir DIR] copy-day FROM TO...

Copies all 55 fields of weekday FROM to each weekday TO. A field of FROM
whose file is missing is copied as &quot;未设定&quot;. Nothing is written when a
file of FROM cannot be read, and nothing is changed when one of the new
files cannot be written.
Example: corvanectl copy-day mon tue wed thu fri
</source>
        <translation>用法：corvanectl [--dir DIR] copy-day FROM TO...

把星期 FROM 的全部 55 个字段复制到每个星期 TO。FROM 中文件不存在的字段
复制为“未设定”。FROM 有文件无法读取时什么也不写；新文件中有一个写不成时
什么也不改动。
例：corvanectl copy-day mon tue wed thu fri
</translation>
    </message>
    <message>
        <source>Usage: corvanectl [--dir DIR] password [--stdin]

Sets the password that unlocks manual play in corvane. Asks for it twice
without echo, or reads one line from standard input with --stdin. Writes
DIR/setup/passwordfile.dat holding an Argon2id hash of the password, never
the password itself, readable by its owner only (mode 0600). corvane
reads it at its next start. To have no password, delete that file; a
file that is there but cannot be used keeps manual mode locked.
</source>
        <translation>用法：corvanectl [--dir DIR] password [--stdin]

设置在 corvane 中解锁手动放号的口令。不回显地询问两次，或用 --stdin 从
标准输入读一行。写入 DIR/setup/passwordfile.dat，其中是口令的 Argon2id
散列，从不保存口令本身，只有其所有者可读（权限 0600）。corvane 在下次启动
时读取它。若不要口令，删除该文件；文件存在但无法使用时，手动放号一直锁着。
</translation>
    </message>
    <message>
        <source>Usage: corvanectl fieldfile read FILE
       corvanectl fieldfile write FILE TEXT

read   prints the text of the field file FILE as UTF-8, followed by a
       newline; exit 1 with a message when it cannot be read
write  writes TEXT to FILE as a field file (replacing it in one step;
       when it cannot be written, FILE stays as it was)
FILE is taken relative to the current folder, not --dir.
</source>
        <translation>用法：corvanectl fieldfile read FILE
      corvanectl fieldfile write FILE TEXT

read   以 UTF-8 显示字段文件 FILE 的文本，后跟换行；无法读取时给出说明，
       退出码 1
write  把 TEXT 作为字段文件写入 FILE（一步替换；写不成时 FILE 保持原样）
FILE 相对于当前文件夹，而不是 --dir。
</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 需要一个值</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>未知选项 %1</translation>
    </message>
    <message>
        <source>Try corvanectl --help.</source>
        <translation>请看 corvanectl --help。</translation>
    </message>
    <message>
        <source>Try corvanectl %1 --help.</source>
        <translation>请看 corvanectl %1 --help。</translation>
    </message>
    <message>
        <source>the data folder %1 does not exist; give another with --dir DIR</source>
        <translation>数据文件夹 %1 不存在；请用 --dir DIR 指定另一个</translation>
    </message>
    <message>
        <source>data folder %1</source>
        <translation>数据文件夹 %1</translation>
    </message>
    <message>
        <source>%1: no such file</source>
        <translation>%1：没有这个文件</translation>
    </message>
    <message>
        <source>%1: cannot be read as a field file: %2</source>
        <translation>%1：无法作为字段文件读取：%2</translation>
    </message>
    <message>
        <source>&lt;unreadable&gt;</source>
        <translation>&lt;无法读取&gt;</translation>
    </message>
    <message>
        <source>%1 cannot be read</source>
        <translation>%1 无法读取</translation>
    </message>
    <message>
        <source>%1 cannot be read; its row is left out</source>
        <translation>%1 无法读取；略去这一行</translation>
    </message>
    <message>
        <source>warning: weekday %1 field %2 holds a line break; it is exported as a blank</source>
        <translation>警告：星期 %1 字段 %2 含有换行；导出时换成空格</translation>
    </message>
    <message>
        <source>%1 bad row(s); nothing was imported</source>
        <translation>%1 行有错；什么也没有导入</translation>
    </message>
    <message>
        <source>imported %1 field(s) into %2</source>
        <translation>已导入 %1 个字段到 %2</translation>
    </message>
    <message>
        <source>nothing was copied</source>
        <translation>什么也没有复制</translation>
    </message>
    <message>
        <source>skipping %1: it is the day copied from</source>
        <translation>跳过%1：它就是被复制的那一天</translation>
    </message>
    <message>
        <source>copied the 55 fields of %1 to %2</source>
        <translation>已把%1的 55 个字段复制到 %2</translation>
    </message>
    <message>
        <source>no day</source>
        <translation>（无）</translation>
    </message>
    <message>
        <source>warning: %1</source>
        <translation>警告：%1</translation>
    </message>
    <message>
        <source>no problems found</source>
        <translation>没有发现问题</translation>
    </message>
    <message>
        <source>%1 problem(s) found</source>
        <translation>发现 %1 个问题</translation>
    </message>
    <message>
        <source>the password is empty; to have no password, delete setup/passwordfile.dat</source>
        <translation>口令是空的；若不要口令，请删除 setup/passwordfile.dat</translation>
    </message>
    <message>
        <source>hashing the password failed (out of memory?); nothing was written</source>
        <translation>口令散列失败（内存不足？）；什么也没有写入</translation>
    </message>
    <message>
        <source>password set: %1 holds its Argon2id hash; corvane uses it from its next start</source>
        <translation>口令已设置：%1 保存其 Argon2id 散列；corvane 下次启动时起用</translation>
    </message>
    <message>
        <source>autostart is on: %1 starts %2 at login, which starts corvane again 2 s after it ends abnormally (a crash, a kill); 退出 ends it for good</source>
        <translation>自动启动已打开：%1 在登录时启动 %2，corvane 异常结束（崩溃、被杀）2 秒后会被重新启动；按“退出”则彻底结束</translation>
    </message>
    <message>
        <source>autostart is on: %1 starts %2 at login, but corvane is not started again after a crash (an older entry); run corvanectl autostart on to renew it</source>
        <translation>自动启动已打开：%1 在登录时启动 %2，但 corvane 崩溃后不会重新启动（旧的条目）；请运行 corvanectl autostart on 更新它</translation>
    </message>
    <message>
        <source>autostart is off: %1 is there but switched off inside</source>
        <translation>自动启动已关闭：%1 存在，但在其中被关掉了</translation>
    </message>
    <message>
        <source>autostart is off: %1 does not exist</source>
        <translation>自动启动已关闭：%1 不存在</translation>
    </message>
    <message>
        <source>cannot create the folder %1</source>
        <translation>无法建立文件夹 %1</translation>
    </message>
    <message>
        <source>a data folder with a line break cannot be started from an autostart entry</source>
        <translation>含有换行的数据文件夹无法从自动启动条目启动</translation>
    </message>
    <message>
        <source>autostart on: wrote %1; %2 starts corvane at the next login in %3, and again 2 s after it ends abnormally (退出 ends it for good)</source>
        <translation>自动启动已打开：已写入 %1；下次登录时 %2 在 %3 启动 corvane，异常结束 2 秒后再次启动（按“退出”则彻底结束）</translation>
    </message>
    <message>
        <source>the user&apos;s data folder (~/Corvane)</source>
        <translation>用户的数据文件夹（~/Corvane）</translation>
    </message>
    <message>
        <source>note: %1 is not on PATH yet; install corvane (make install) for the entry to work</source>
        <translation>注意：%1 还不在 PATH 上；请先安装 corvane（make install），这个条目才能起作用</translation>
    </message>
    <message>
        <source>autostart was already off: %1 does not exist</source>
        <translation>自动启动本来就是关闭的：%1 不存在</translation>
    </message>
    <message>
        <source>cannot remove %1</source>
        <translation>无法删除 %1</translation>
    </message>
    <message>
        <source>autostart off: removed %1</source>
        <translation>自动启动已关闭：已删除 %1</translation>
    </message>
    <message>
        <source>autostart takes on, off or status</source>
        <translation>autostart 后面应为 on、off 或 status</translation>
    </message>
    <message>
        <source>unknown weekday &quot;%1&quot;</source>
        <translation>未知的星期“%1”</translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;</source>
        <translation>未知命令“%1”</translation>
    </message>
    <message>
        <source>%1 takes no --day</source>
        <translation>%1 不接受 --day</translation>
    </message>
    <message>
        <source>%1 takes no --week</source>
        <translation>%1 不接受 --week</translation>
    </message>
    <message>
        <source>show takes --day or --week, not both</source>
        <translation>show 只能用 --day 或 --week 之一，不能同时用</translation>
    </message>
    <message>
        <source>%1 takes no --stdin</source>
        <translation>%1 不接受 --stdin</translation>
    </message>
    <message>
        <source>%1 takes no --date or --days</source>
        <translation>%1 不接受 --date 或 --days</translation>
    </message>
    <message>
        <source>expected fieldfile read FILE or fieldfile write FILE TEXT</source>
        <translation>应为 fieldfile read FILE 或 fieldfile write FILE TEXT</translation>
    </message>
    <message>
        <source>%1 takes no arguments besides --day</source>
        <translation>%1 除 --day 外不接受参数</translation>
    </message>
    <message>
        <source>log takes no arguments besides --date and --days</source>
        <translation>log 除 --date 和 --days 外不接受参数</translation>
    </message>
    <message>
        <source>--date wants a date YYYY-MM-DD, not &quot;%1&quot;</source>
        <translation>--date 需要 YYYY-MM-DD 格式的日期，而不是“%1”</translation>
    </message>
    <message>
        <source>--days wants a number 1..366, not &quot;%1&quot;</source>
        <translation>--days 需要 1..366 的数字，而不是“%1”</translation>
    </message>
    <message>
        <source>import takes one FILE, or - for standard input</source>
        <translation>import 需要一个 FILE，或用 - 表示标准输入</translation>
    </message>
    <message>
        <source>no standard input</source>
        <translation>没有标准输入</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>copy-day takes FROM and at least one TO</source>
        <translation>copy-day 需要 FROM 和至少一个 TO</translation>
    </message>
    <message>
        <source>password takes no arguments; it asks, or reads --stdin</source>
        <translation>password 不接受参数；它会询问，或用 --stdin 读取</translation>
    </message>
    <message>
        <source>no password line (valid UTF-8) on standard input</source>
        <translation>标准输入上没有口令行（有效的 UTF-8）</translation>
    </message>
    <message>
        <source>no terminal to ask on; use --stdin</source>
        <translation>没有可以询问的终端；请用 --stdin</translation>
    </message>
    <message>
        <source>New password: </source>
        <translation>新口令：</translation>
    </message>
    <message>
        <source>Repeat the password: </source>
        <translation>再输一次口令：</translation>
    </message>
    <message>
        <source>the two entries differ; the password is unchanged</source>
        <translation>两次输入不一致；口令未改</translation>
    </message>
    <message>
        <source>the folder does not exist</source>
        <translation>文件夹不存在</translation>
    </message>
    <message>
        <source>the folder cannot be created</source>
        <translation>无法建立文件夹</translation>
    </message>
    <message>
        <source>; nothing was changed</source>
        <translation>；什么也没有改动</translation>
    </message>
    <message>
        <source>: nothing logged (no file %1)</source>
        <translation>：没有记录（没有文件 %1）</translation>
    </message>
    <message>
        <source>: cannot be read</source>
        <translation>：无法读取</translation>
    </message>
    <message>
        <source> (empty)</source>
        <translation>（空）</translation>
    </message>
    <message>
        <source>time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>field</source>
        <translation>字段</translation>
    </message>
    <message>
        <source>role</source>
        <translation>角色</translation>
    </message>
    <message>
        <source>file</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>outcome</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>detail</source>
        <translation>详情</translation>
    </message>
    <message>
        <source>the file %1 (field %2)</source>
        <translation>文件 %1（字段 %2）</translation>
    </message>
    <message>
        <source>does not exist</source>
        <translation>不存在</translation>
    </message>
    <message>
        <source>is a playlist, which is not played from inside a playlist</source>
        <translation>是播放列表，播放列表里的播放列表不会播放</translation>
    </message>
    <message>
        <source>playlist %1</source>
        <translation>播放列表 %1</translation>
    </message>
    <message>
        <source>: has no entries, so nothing plays</source>
        <translation>：没有条目，什么也不会播放</translation>
    </message>
    <message>
        <source>%1 line %2: %3 %4</source>
        <translation>%1 第 %2 行：%3%4</translation>
    </message>
    <message>
        <source>: it is looked for as %1 (letter case ignored); copy it there from the old PC, or copy the old PC&apos;s %2: drive folders into %3 (or link %3 to where they are)</source>
        <translation>：查找位置为 %1（不分大小写）；请从旧电脑把它复制到那里，或把旧电脑 %2: 盘的文件夹复制到 %3（或把 %3 链接到它们所在的地方）</translation>
    </message>
    <message>
        <source> (looked for as %1, letter case ignored)</source>
        <translation>（查找位置为 %1，不分大小写）</translation>
    </message>
    <message>
        <source>is on the network share %1, which corvane does not open: mount the share (e.g. mount -t cifs %1 %2), link it as a drive folder (ln -s %2 %3) and write the path as %4:\%5</source>
        <translation>在网络共享 %1 上，corvane 不打开网络共享：请挂载该共享（如 mount -t cifs %1 %2），把它链接为盘符文件夹（ln -s %2 %3），并把路径写成 %4:\%5</translation>
    </message>
    <message>
        <source>is MIDI, which sounds only with a soundfont, and none is installed (looked in %1): install the package timgm6mb-soundfont</source>
        <translation>是 MIDI，要有音色库才有声音，而本机没有安装（查找了 %1）：请安装软件包 timgm6mb-soundfont</translation>
    </message>
    <message>
        <source>not valid UTF-8</source>
        <translation>不是有效的 UTF-8</translation>
    </message>
    <message>
        <source>the text holds a line break; a field is one line</source>
        <translation>文本含有换行；一个字段只能是一行</translation>
    </message>
    <message>
        <source>expected 4 tab-separated columns: weekday, index, role, text</source>
        <translation>应为用制表符分隔的 4 列：星期、序号、角色、文本</translation>
    </message>
    <message>
        <source>unknown weekday &quot;%1&quot; (1..7, Sunday = 1)</source>
        <translation>未知的星期“%1”（1..7，星期日 = 1）</translation>
    </message>
    <message>
        <source>unknown field index &quot;%1&quot; (0..54)</source>
        <translation>未知的字段序号“%1”（0..54）</translation>
    </message>
    <message>
        <source>role &quot;%1&quot; does not belong to field %2, which is &quot;%3&quot;</source>
        <translation>角色“%1”不属于字段 %2，字段 %2 是“%3”</translation>
    </message>
    <message>
        <source>weekday %1 field %2 is already set on line %3</source>
        <translation>星期 %1 字段 %2 已在第 %3 行设置过</translation>
    </message>
    <message>
        <source>cannot write to standard output</source>
        <translation>无法写入标准输出</translation>
    </message>
    <message>
        <source>cannot write to standard output: %1</source>
        <translation>无法写入标准输出：%1</translation>
    </message>
    <message>
        <source>%1: %2 %3</source>
        <translation>%1：%2%3</translation>
    </message>
    <message>
        <source>Usage: corvanectl [--dir DIR] check [--day D]

Lists what will never sound, for all weekdays (or weekday D):
  - time fields that are neither &quot;未设定&quot; nor a time hh:mm:ss
  - music and news items with a time whose file will not sound: a missing
    file (for a Windows path D:\... also where it was looked for, in the
    drive folder D of DIR), a network path, MIDI without a soundfont, and
    the same for the entries of their playlists, by playlist and line
  - bugle-call files missing from DIR (起床号.mp3 ... 熄灯号.mp3,
    紧急集合号.mp3)
  - several items set for the same second, of which only one is heard
  - field files that cannot be read
  - a password file that cannot be used (not a regular file, damaged,
    empty, not a valid hash), which keeps manual mode locked
  - a recording folder in DIR/path.dat that the recorder cannot use: a
    Windows path left by the old PC (D:\录音), a folder that is missing,
    not a folder or not writable; with where to set another
  - lines of the dates file (DIR/setup/dates.txt) that count for nothing,
    as FILE:LINE and why: a date the calendar lacks, a weekday outside
    1..7, a date given twice, anything else
A problem repeated on several weekdays is one line that names them
(&quot;星期一-星期五 (2-6) ...&quot;, &quot;every day ...&quot;).
Exit status 0 when nothing was found, 1 when something was.
It also warns, on standard error and without changing the exit status,
when the system clock is not synchronised by a time service: calls sound
by this PC&apos;s clock, right or wrong.
</source>
        <translation>用法：corvanectl [--dir DIR] check [--day D]

列出所有星期（或星期 D）中永远不会响的项目：
  - 既不是“未设定”也不是 hh:mm:ss 时间的时间字段
  - 设了时间、但文件放不出声的音乐和新闻项目：文件不存在（对 Windows 路径
    D:\... 还说明在哪里找过，即 DIR 的盘符文件夹 D）、网络路径、没有音色库
    的 MIDI，以及它们播放列表中的同类条目（注明播放列表和行号）
  - DIR 中缺少的号音文件（起床号.mp3 …… 熄灯号.mp3、紧急集合号.mp3）
  - 设在同一秒的几个项目，其中只能听到一个
  - 无法读取的字段文件
  - 无法使用的口令文件（不是普通文件、损坏、空的、不是有效的散列），它使
    手动放号一直锁着
  - DIR/path.dat 中录音机无法使用的录音文件夹：旧电脑留下的 Windows 路径
    （D:\录音）、不存在、不是文件夹或无权写入的文件夹；并说明到哪里另设
  - 日期文件（DIR/setup/dates.txt）中不起作用的行，写成 FILE:LINE 并说明
    原因：日历上没有的日期、1..7 以外的星期、重复的日期，或其他写法
在几个星期重复出现的问题只占一行，并写出这些星期
（“星期一-星期五 (2-6) ……”、“每天 ……”）。
什么也没发现时退出码为 0，发现问题时为 1。
系统时钟没有由时间服务同步时，它还会在标准错误上警告（不改变退出码）：
放号依据本机时钟，不管它准不准。
</translation>
    </message>
    <message>
        <source>is %1 (%2), not a sound file</source>
        <translation>是%1（%2），不是声音文件</translation>
    </message>
    <message>
        <source>cannot be played (%1): %2</source>
        <translation>放不出声（%1）：%2</translation>
    </message>
    <message>
        <source>Usage: corvanectl [--dir DIR] autostart on|off|status

on      adds a login autostart entry that starts corvane through the
        installed launcher corvane-launcher, in the user&apos;s data folder
        (~/Corvane), or in DIR when --dir DIR is given. The launcher
        starts corvane again, in the same folder, 2 s after it ends
        abnormally (a crash, a kill; noted as &quot;crashed&quot; in the duty
        log), and ends and restarts one that stopped answering for 30 s
        (&quot;hung&quot;); 退出 ends it for good. Starts that fail at once (no
        display yet) are tried again at pauses doubling up to a minute,
        for as long as the session lasts.
off     removes it
status  says whether it is there, and whether a crash is followed by
        a restart
The entry is $XDG_CONFIG_HOME/autostart/corvane.desktop
(~/.config/autostart/corvane.desktop when XDG_CONFIG_HOME is not set).
</source>
        <translation>用法：corvanectl [--dir DIR] autostart on|off|status

on      添加登录自动启动条目，通过已安装的启动器 corvane-launcher 在用户的
        数据文件夹（~/Corvane）中启动 corvane，给了 --dir DIR 时则在 DIR
        中。corvane 异常结束（崩溃、被杀；在值班记录中记为“crashed”）2 秒
        后，启动器在同一文件夹中重新启动它；30 秒不响应的 corvane 会被结束
        并重新启动（“hung”）；按“退出”则彻底结束。启动后立即失败的（还没有
        显示器），会间隔加倍、最长一分钟地一直重试，直到会话结束。
off     删除该条目
status  说明条目是否存在，以及崩溃后是否重新启动
条目是 $XDG_CONFIG_HOME/autostart/corvane.desktop
（未设 XDG_CONFIG_HOME 时为 ~/.config/autostart/corvane.desktop）。
</translation>
    </message>
    <message>
        <source>it is gone</source>
        <translation>它已经不在了</translation>
    </message>
    <message>
        <source>: cannot be read (%1), so nothing of it plays</source>
        <translation>：无法读取（%1），其中什么也放不出来</translation>
    </message>
    <message>
        <source>Usage: corvanectl [--dir DIR] COMMAND [ARGS...]

Looks after corvane&apos;s data folder: the schedule files in DIR/setup, the
manual-mode password, the bugle-call files, the duty log in DIR/log, and
the login autostart.

Options:
  --dir DIR   the data folder, the one corvane runs in (default: the
              launcher&apos;s, $CORVANE_DATA_DIR, else ~/Corvane); commands
              that write name it on standard error
  --help      this text; COMMAND --help shows the help of one command

Commands:
  show [--day D]             the schedule of one weekday (default today)
  show --week                the seven weekdays side by side
  export [--day D]           all weekdays (or one) as TSV on standard output
  import FILE|-              write the rows of a TSV file (- = standard input)
  copy-day FROM TO...        copy all 55 fields of one weekday to others
  check [--day D]            list what will never sound (exit 1 if anything)
  log [--date DATE] [--days N]  what sounded, and what did not (default today)
  dates [set DATE N|off | unset DATE | import FILE]
                             dates that play another weekday&apos;s table, or none
  password [--stdin]         set the manual-mode password, stored as a hash
  autostart on|off|status    start corvane at login, or not
  service on|off|status      sound the calls from boot, with nobody logged in
  fieldfile read FILE        print the text of a field file
  fieldfile write FILE TEXT  write TEXT as a field file

Days: 1..7 (Sunday = 1), sun/sunday, mon/monday, ..., 星期日 (星期天),
星期一 ... 星期六, 周一 ... 周日, or today.
Exit status: 0 done, 1 failed (check: problems found), 2 wrong command line.
</source>
        <translation>用法：corvanectl [--dir DIR] COMMAND [ARGS...]

管理 corvane 的数据文件夹：DIR/setup 里的时间表文件、手动放号的口令、
号音文件、DIR/log 里的值班记录，以及登录时的自动启动。

选项：
  --dir DIR   数据文件夹，即 corvane 运行所在的文件夹（默认：与启动器
              相同，$CORVANE_DATA_DIR，未设时为 ~/Corvane）；写入的命令
              会在标准错误上说出它
  --help      本说明；COMMAND --help 显示某个命令的说明

命令：
  show [--day D]             某一天的时间表（默认今天）
  show --week                一周七天并排显示
  export [--day D]           所有星期（或某一天）以 TSV 输出到标准输出
  import FILE|-              写入 TSV 文件的各行（- = 标准输入）
  copy-day FROM TO...        把某一天的全部 55 个字段复制到其他几天
  check [--day D]            列出永远不会响的项目（有问题时退出码为 1）
  log [--date DATE] [--days N]  放了什么、没放成什么（默认今天）
  dates [set DATE N|off | unset DATE | import FILE]
                             按另一天的表放号或不放号的日期
  password [--stdin]         设置手动放号的口令，只保存其散列
  autostart on|off|status    登录时是否启动 corvane
  service on|off|status      开机即放号，无人登录也放
  fieldfile read FILE        显示一个字段文件的文本
  fieldfile write FILE TEXT  把 TEXT 写成字段文件

星期：1..7（星期日 = 1）、sun/sunday、mon/monday、……、星期日（星期天）、
星期一 …… 星期六、周一 …… 周日，或 today。
退出码：0 完成，1 失败（check：发现问题），2 命令行有误。
</translation>
    </message>
    <message>
        <source>Usage: corvanectl [--dir DIR] service on|off|status

on      writes the systemd user unit corvaned.service, which runs corvaned
        (the calls with no display and nobody logged in) in the user&apos;s
        data folder (~/Corvane), or in DIR with --dir DIR; enables and
        starts it (systemctl --user enable --now), and turns lingering on
        for the user (loginctl enable-linger), so that it starts at boot
        before anyone logs in. systemd restarts it whenever it ends, and
        ends and restarts it when it stops answering for 30 s. A corvane
        window started in the folder takes the calls over from it and
        gives them back when it ends. Also says what the PC needs for
        sound with nobody logged in: the user in the group audio, and a
        sound server enabled as a user service.
off     stops, disables and removes the unit (lingering stays on)
status  says whether the unit is there, enabled and running, whether
        lingering is on, and the same about sound
The unit is $XDG_CONFIG_HOME/systemd/user/corvaned.service
(~/.config/systemd/user/corvaned.service when XDG_CONFIG_HOME is not set).
</source>
        <translation>用法：corvanectl [--dir DIR] service on|off|status

on      写入 systemd 用户单元 corvaned.service，它在用户的数据文件夹
        （~/Corvane）中运行 corvaned（无显示、无人登录时放号），
        给出 --dir DIR 时在 DIR 中运行；启用并启动它
        （systemctl --user enable --now），并为该用户开启驻留
        （loginctl enable-linger），使其开机后、无人登录前即启动。
        它一结束 systemd 就重新启动它；它 30 秒不响应时，systemd
        将其结束并重新启动。在该文件夹中启动的 corvane 窗口从它手中
        接过放号，窗口结束时再交还给它。还说明无人登录时电脑放出
        声音还需要什么：用户在 audio 组中，以及作为用户服务启用的
        声音服务器。
off     停止、停用并删除该单元（驻留仍开启）
status  说明该单元是否存在、是否已启用并在运行，驻留是否开启，
        以及声音方面的同样情况
单元文件是 $XDG_CONFIG_HOME/systemd/user/corvaned.service
（未设置 XDG_CONFIG_HOME 时为 ~/.config/systemd/user/corvaned.service）。
</translation>
    </message>
    <message>
        <source>service takes on, off or status</source>
        <translation>service 只接受 on、off 或 status</translation>
    </message>
    <message>
        <source>%1 failed: %2</source>
        <translation>%1 失败：%2</translation>
    </message>
    <message>
        <source>sound: %1 is enabled, so the sound server starts with the user&apos;s services at boot too</source>
        <translation>声音：%1 已启用，声音服务器也随用户的服务在开机时启动</translation>
    </message>
    <message>
        <source>sound: no sound server is enabled as a user service; enable one to start at boot: systemctl --user enable pipewire-pulse.socket wireplumber.service (PipeWire) or systemctl --user enable pulseaudio.socket (PulseAudio)</source>
        <translation>声音：没有声音服务器作为用户服务启用；请启用一个，使其开机启动：systemctl --user enable pipewire-pulse.socket wireplumber.service（PipeWire）或 systemctl --user enable pulseaudio.socket（PulseAudio）</translation>
    </message>
    <message>
        <source>sound: %1 is in the group audio, so the sound server reaches the sound card with nobody logged in</source>
        <translation>声音：%1 在 audio 组中，无人登录时声音服务器也能使用声卡</translation>
    </message>
    <message>
        <source>sound: %1 is not in the group audio: with nobody logged in the sound server cannot reach the sound card; run sudo adduser %1 audio, then restart the PC</source>
        <translation>声音：%1 不在 audio 组中：无人登录时声音服务器无法使用声卡；请运行 sudo adduser %1 audio，然后重启电脑</translation>
    </message>
    <message>
        <source>service is off: %1 does not exist</source>
        <translation>服务未开启：%1 不存在</translation>
    </message>
    <message>
        <source>service unit: %1 (%2, %3)</source>
        <translation>服务单元：%1（%2，%3）</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>lingering is on for %1: the user&apos;s services start at boot</source>
        <translation>%1 的驻留（linger）已开启：该用户的服务开机即启动</translation>
    </message>
    <message>
        <source>lingering is off for %1: the user&apos;s services start only at a login</source>
        <translation>%1 的驻留（linger）未开启：该用户的服务只在登录时启动</translation>
    </message>
    <message>
        <source>a data folder with a line break cannot be written into a unit</source>
        <translation>含换行符的数据文件夹无法写入服务单元</translation>
    </message>
    <message>
        <source>service on: wrote %1, which runs corvaned in %2</source>
        <translation>服务已开启：已写入 %1，它在 %2 中运行 corvaned</translation>
    </message>
    <message>
        <source>service on: enabled and started %1 (systemctl --user status %1)</source>
        <translation>服务已开启：已启用并启动 %1（systemctl --user status %1）</translation>
    </message>
    <message>
        <source>service on: lingering is on for %1, so the service starts at boot before anyone logs in</source>
        <translation>服务已开启：%1 的驻留（linger）已开启，服务在开机后、无人登录前即启动</translation>
    </message>
    <message>
        <source>service was already off: %1 does not exist</source>
        <translation>服务本来就未开启：%1 不存在</translation>
    </message>
    <message>
        <source>service off: stopped and disabled %1, removed %2; lingering stays on for %3 (loginctl disable-linger %3 turns it off)</source>
        <translation>服务已关闭：已停止并停用 %1，已删除 %2；%3 的驻留（linger）仍开启（loginctl disable-linger %3 可将其关闭）</translation>
    </message>
    <message>
        <source>service is on through the package&apos;s unit %1 (enabled, %2), for ~/Corvane</source>
        <translation>服务已通过软件包自带的单元 %1 开启（已启用，%2），用于 ~/Corvane</translation>
    </message>
    <message>
        <source>Usage: corvanectl [--dir DIR] log [--date YYYY-MM-DD] [--days N]

Prints the duty log that corvane keeps in DIR/log, one file a day
(YYYY-MM-DD.tsv): every call and item it sounded or could not sound,
manual plays, the emergency call, 停号, and the recorder&apos;s steps. Columns:
  time     when the command went out, HH:MM:SS.mmm
  field    the schedule field whose time fired (0..54); - for manual
           plays, the emergency call, 停号 and the recorder
  role     such as &quot;起床号 时间1&quot;, &quot;手动 音乐一&quot;, &quot;紧急集合号&quot;, &quot;停号&quot;,
           &quot;录音 新闻联播&quot;
  file     the file as the field names it
  outcome  played (its first sound reached the output), missing (no such
           file), failed (it could not be played), stopped (stopped before
           its first sound, by a later call or 停号); for the recorder
           armed, started, saved, discarded (不存储), skipped (a start
           time the clock jumped over) or failed; lost (lines of the log
           itself that could not be written); quit (the operator ended
           corvane with 退出); from the launcher crashed (corvane ended
           abnormally and was started again), hung (it stopped answering
           and was ended and started again) and restarted (it runs again
           after starts that failed at once); handover (who plays the
           calls from which second on: the service corvaned or a corvane
           window)
  detail   why it failed, the length of a recording
Tabs, line breaks and backslashes in a text are shown as \t, \n, \\.

--date DATE  the last day shown (default today)
--days N     how many days up to DATE, oldest first (default 1, at most 366)
Exit status 0; 1 when a day&apos;s file is there but cannot be read.
</source>
        <translation>用法：corvanectl [--dir DIR] log [--date YYYY-MM-DD] [--days N]

显示 corvane 记在 DIR/log 中的值班记录，一天一个文件（YYYY-MM-DD.tsv）：
放出的和没能放出的每个号和项目、手动放号、紧急集合号、停号，以及录音机的
每一步。各列：
  time     命令发出的时刻，HH:MM:SS.mmm
  field    时间到点的时间表字段（0..54）；手动放号、紧急集合号、停号和
           录音机为 -
  role     如“起床号 时间1”、“手动 音乐一”、“紧急集合号”、“停号”、
           “录音 新闻联播”
  file     字段中写的文件
  outcome  played（第一个声音已到输出），missing（没有这个文件），failed
           （无法播放），stopped（在第一个声音之前被后来的号或停号停下）；
           录音机为 armed、started、saved、discarded（不存储）、skipped
           （时钟跳过了开始时间）或 failed；lost（值班记录本身有行没能
           写入）；quit（值班员按“退出”结束了 corvane）；启动器写的
           crashed（corvane 异常结束，已重新启动）、hung（它不再响应，
           被结束后重新启动）和 restarted（几次启动立即失败之后又运行了）；
           handover（从哪一秒起由谁放号：服务 corvaned 或 corvane 窗口）
  detail   失败的原因，录音的长度
文本中的制表符、换行和反斜杠显示为 \t、\n、\\。

--date DATE  显示的最后一天（默认今天）
--days N     到 DATE 为止显示几天，从早到晚（默认 1，最多 366）
退出码 0；某天的文件存在但无法读取时为 1。
</translation>
    </message>
</context>
</TS>
