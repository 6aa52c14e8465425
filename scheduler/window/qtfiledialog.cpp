#include "qtfiledialog.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLayout>
#include <QLocale>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>

namespace corvane {

namespace {

// The detail view's columns: name, size, type, date modified.
constexpr int NameColumn = 0;
constexpr int LastColumn = 3;

// Widens the detail view's size, type and date columns to their header
// text and to the longest text they hold (a size such as "1023.99 MB", a
// date of December at 23:59 as the file list writes it), gives the names
// room, and widens the dialog by what that needs: Qt opens it so narrow
// that the size and date columns are cut off. Runs as the dialog first
// shows, once its layout has given the view its width.
class ColumnFitter final : public QObject
{
public:
    explicit ColumnFitter(QFileDialog &dialog)
        : QObject(&dialog)
        , m_dialog(dialog)
    {
        dialog.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_dialog && event->type() == QEvent::Show) {
            m_dialog.removeEventFilter(this);
            fit();
            deleteLater();
        }
        return false;
    }

private:
    void fit()
    {
        auto *tree = m_dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        if (!tree)
            return;
        QHeaderView *header = tree->header();
        const QFontMetrics metrics(tree->font());
        // The texts the file list writes: QFileSystemModel's own forms.
        const QLocale system = QLocale::system();
        const QStringList samples[LastColumn + 1] = {
            {},
            {system.formattedDataSize(1023LL * 1024 * 1024 + 1000 * 1024), system.formattedDataSize(1000LL * 1000)},
            {},
            {system.toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat)},
        };
        const int cellPadding = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1)
            + metrics.horizontalAdvance(u' ') * 2;
        int total = 0;
        for (int column = 0; column <= LastColumn; ++column) {
            int width = std::max(header->sectionSizeHint(column), header->sectionSize(column));
            for (const QString &sample : samples[column])
                width = std::max(width, metrics.horizontalAdvance(sample) + cellPadding);
            if (column == NameColumn)
                width = std::max(width, metrics.horizontalAdvance(QLatin1Char('M')) * 24);
            header->resizeSection(column, width);
            total += width;
        }
        // Beside its columns the view needs its frame and a scroll bar.
        const int needed = total + 2 * tree->frameWidth()
            + tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree->verticalScrollBar());
        // The splitter beside the view may give it only part of what the
        // dialog grows by: grow until the view has its width.
        for (int round = 0; round < 8; ++round) {
            const int missing = needed - tree->width();
            if (missing <= 0)
                break;
            m_dialog.resize(m_dialog.width() + missing, m_dialog.height());
            if (m_dialog.layout())
                m_dialog.layout()->activate();
        }
    }

    QFileDialog &m_dialog;
};

} // namespace

QtFileDialog::QtFileDialog()
    : m_dialog(std::make_unique<QFileDialog>())
{
    m_dialog->setOption(QFileDialog::DontUseNativeDialog);
    m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_dialog->setFileMode(QFileDialog::ExistingFile);
    m_dialog->setWindowModality(Qt::ApplicationModal);
}

QtFileDialog::~QtFileDialog() = default;

std::optional<QString> QtFileDialog::getOpenFileName(const QString &title, const QString &filterName,
                                                     const QStringList &patterns)
{
    m_dialog->setWindowTitle(title);
    m_dialog->setNameFilter(QStringLiteral("%1 (%2)").arg(filterName, patterns.join(u' ')));
    if (!m_sized) {
        new ColumnFitter(*m_dialog);
        m_sized = true;
    }
    if (m_dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = m_dialog->selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(QFileInfo(files.first()).absoluteFilePath());
}

} // namespace corvane
