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

// A one-line field showing one of `texts`: a line edit scrolls a text wider
// than its contents (less a small margin and the cursor), which cuts the
// text's first characters off.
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
