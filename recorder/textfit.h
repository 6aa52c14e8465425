#pragma once

#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace corvane {

// The controls of the recorder windows have fixed sizes; these give each
// control the largest font, from the one it has down by half points, in
// which every text it can show is shown whole. Each returns false when
// even the smallest font (6 points) does not fit.

// A one-line field showing one of `texts`. A line edit keeps room for the
// most extreme overhang of any glyph in its font, on both sides, and
// scrolls a text it thinks does not fit; for the short texts of these
// fields that room is given back through negative text margins, so they
// need only the width they take.
bool fitLineEdit(QLineEdit *edit, const QStringList &texts);
bool fitLabel(QLabel *label, const QStringList &texts);
bool fitButton(QPushButton *button);
// Every entry fits the list's width (beside the vertical scroll bar, when
// not all rows fit its height), so no horizontal scroll bar is needed.
bool fitList(QListWidget *list);

// Texts of a clock field: "00:00:00" to "99:99:99", one of each digit, so
// a proportional font's widest digit is allowed for.
QStringList clockTextsToFit();

} // namespace corvane
