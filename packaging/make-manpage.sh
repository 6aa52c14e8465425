#!/bin/sh
# make-manpage.sh CORVANECTL VERSION OUTPUT
#
# Writes the manual page of corvanectl from the program's own --help text
# and that of each of its commands, so the page always says what the
# installed program does. Commands that the program does not know are
# left out.
set -eu

ctl=${1:?usage: make-manpage.sh CORVANECTL VERSION OUTPUT}
version=${2:?usage: make-manpage.sh CORVANECTL VERSION OUTPUT}
out=${3:?usage: make-manpage.sh CORVANECTL VERSION OUTPUT}

commands="show export import copy-day check log dates password fieldfile autostart service"

# Help text as a preformatted roff block: backslashes doubled, and a line
# that starts with a dot or an apostrophe guarded so it is not a request.
block() {
    printf '.nf\n'
    sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
    printf '.fi\n'
}

# The page is in English: the program speaks Chinese in a Chinese locale.
export LC_ALL=C.UTF-8
unset LANGUAGE

tmp=$out.tmp.$$
trap 'rm -f "$tmp"' EXIT

help=$("$ctl" --help 2>/dev/null) || {
    echo "make-manpage.sh: $ctl --help failed" >&2
    exit 1
}

{
    printf '.TH CORVANECTL 1 "" "Corvane %s" "User Commands"\n' "$version"
    printf '.SH NAME\n'
    printf 'corvanectl \\- administer the data folder of the Corvane bugle-call player\n'
    printf '.SH SYNOPSIS\n'
    printf '.B corvanectl\n.I command\n.RI [ options ]\n'
    printf '.SH DESCRIPTION\n'
    printf 'corvanectl edits, checks and exports the schedule files of a Corvane data\n'
    printf 'folder, sets the password for manual play, and turns the login autostart of\n'
    printf '.B corvane\nand the service\n.B corvaned\n(calls with nobody logged in) on and off.\n'
    printf 'The data folder of the desktop menu entries is\n'
    printf '.IR ~/Corvane .\n'
    printf '.PP\n'
    printf '%s\n' "$help" | block
    printf '.SH COMMANDS\n'
    for c in $commands; do
        if sub=$("$ctl" "$c" --help 2>/dev/null); then
            printf '.SS %s\n' "$c"
            printf '%s\n' "$sub" | block
        fi
    done
    printf '.SH ENVIRONMENT\n'
    printf '.TP\n.B CORVANE_DATA_DIR\n'
    printf 'The data folder when no\n.B \\-\\-dir\nis given, as for\n.BR corvane\\-launcher (1);\n'
    printf 'when it is not set,\n.IR ~/Corvane .\n'
    printf '.TP\n.BR LC_ALL ", " LC_MESSAGES ", " LANG\n'
    printf 'The first of them that is set decides the language: Chinese for a\n'
    printf 'Chinese locale (zh_*), else English.\n'
    printf '.SH FILES\n'
    printf '.TP\n.I ~/Corvane\n'
    printf 'The data folder that the desktop menu entries and the login autostart start\n'
    printf 'the programs in (see\n.BR corvane\\-launcher (1)),\n'
    printf 'and that corvanectl works on without\n.BR \\-\\-dir .\n'
    printf '.TP\n.I setup/\n'
    printf 'The schedule field files and the password file, below the data folder.\n'
    printf '.TP\n.I setup/dates.txt\n'
    printf 'The dates that play another weekday'"'"'s table, or none; see the command\n.BR dates .\n'
    printf '.SH SEE ALSO\n'
    printf '.BR corvane\\-launcher (1)\n'
} >"$tmp"

mv -f "$tmp" "$out"
trap - EXIT
