#pragma once

#include <QLabel>

namespace corvane {

// A label that wraps its plain text within its width, at anywhere a line may
// break, one line every em of its font. CJK fonts often ask for half as much
// again between lines, which would push the dialog's longer texts out of
// their fixed boxes.
class WrappingLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

    // How many lines the text takes at the current width.
    int lineCount() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace corvane
