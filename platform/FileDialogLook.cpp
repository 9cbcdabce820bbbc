/*
 * Prepares Qt's own file dialog. prepareFileDialog fills the side panel from fileDialogPlaces,
 * puts one RussianFileColumns delegate on the size and date columns, and leaves a DialogFitter
 * parented to the dialog. On the first show the fitter widens the side panel, the columns and the
 * dialog using sample texts from russianFileSize and the Russian locale. After the shown folder
 * loads, it widens once more from the measured contents. Every step only grows widths, and the
 * dialog never grows past its screen's available width.
 */
#include "platform/FileDialogLook.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLayout>
#include <QListView>
#include <QLocale>
#include <QMimeDatabase>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QTreeView>

#include <algorithm>

namespace {

// The columns of QFileSystemModel.
constexpr int kNameColumn = 0;
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

// A fixed Russian locale, so numbers and dates ignore the system locale.
QLocale russian()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

// The width a cell needs for a text, as the item delegate lays it out.
int cellWidth(const QAbstractItemView &view, const QString &text)
{
    // The focus-frame margin plus one pixel, counted four times, pads the text's advance.
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    return view.fontMetrics().horizontalAdvance(text) + 4 * margin;
}

// Sizes the dialog when it is shown and once more when its first folder is read, each time only
// growing: the columns to their longest text, the dialog to its columns, within the screen.
class DialogFitter : public QObject
{
public:
    DialogFitter(QFileDialog &dialog, QTreeView &view)
        : QObject(&dialog), m_dialog(dialog), m_view(view)
    {
        dialog.installEventFilter(this);
        if (auto *model = qobject_cast<QFileSystemModel *>(view.model())) {
            // Queued, so the measuring runs from the event loop after the signal's other
            // receivers. The connection is kept so it can be dropped after the first matching
            // load.
            m_loaded = connect(model, &QFileSystemModel::directoryLoaded, this,
                               &DialogFitter::onDirectoryLoaded, Qt::QueuedConnection);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Sizing happens only on the first show; later shows leave the dialog as it is.
        if (watched == &m_dialog && event->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            // The side panel goes first because it grows the dialog, so the column fit then
            // measures the tree view at its new width.
            fitSidebar();
            fitColumnsToSamples();
            fitDialogToColumns();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void onDirectoryLoaded(const QString &path)
    {
        const auto *model = qobject_cast<QFileSystemModel *>(m_view.model());
        // Loads of any folder but the shown one are ignored. Cleaning both paths lets different
        // spellings of one path still match.
        if (!model || QDir::cleanPath(path) != QDir::cleanPath(model->filePath(m_view.rootIndex())))
            return;
        disconnect(m_loaded);
        // QTreeView makes sizeHintForColumn protected; through the base class it is public.
        const auto &view = static_cast<const QAbstractItemView &>(m_view);
        for (const int column : {kSizeColumn, kTypeColumn, kDateColumn})
            widen(column, view.sizeHintForColumn(column));
        fitDialogToColumns();
    }

    void widen(int column, int width)
    {
        QHeaderView *header = m_view.header();
        // A section never ends up narrower than its header label's hint, and a section that is
        // already wider never shrinks.
        const int needed = std::max(width, header->sectionSizeHint(column));
        if (header->sectionSize(column) < needed)
            header->resizeSection(column, needed);
    }

    // Texts that the columns typically hold, in the words that the dialog will use.
    void fitColumnsToSamples()
    {
        const QMimeDatabase mimeTypes;
        const auto widest = [this](const QStringList &texts) {
            int width = 0;
            for (const QString &text : texts)
                width = std::max(width, cellWidth(m_view, text));
            return width;
        };
        widen(kNameColumn, cellWidth(m_view, QStringLiteral("Список имён файлов-копий.lst")));
        // Just under 1 TiB and 1 MiB round to 1024.00 of the unit below, the longest number any
        // unit shows.
        widen(kSizeColumn,
              widest({russianFileSize((Q_INT64_C(1) << 40) - 1),
                      russianFileSize((Q_INT64_C(1) << 20) - 1)}));
        widen(kTypeColumn,
              widest({QCoreApplication::translate("QAbstractFileIconProvider", "Folder",
                                                  "All other platforms"),
                      mimeTypes.mimeTypeForName(QStringLiteral("text/plain")).comment(),
                      mimeTypes.mimeTypeForName(QStringLiteral("text/html")).comment()}));
        // A sample time, formatted exactly as displayedText formats real dates.
        widen(kDateColumn,
              cellWidth(m_view,
                        russian().toString(QDateTime(QDate(2026, 12, 28), QTime(20, 58)),
                                           QLocale::ShortFormat)));
    }

    // The side panel as wide as its longest place name.
    void fitSidebar()
    {
        auto *sidebar = m_dialog.findChild<QListView *>(QStringLiteral("sidebar"));
        auto *splitter = m_dialog.findChild<QSplitter *>(QStringLiteral("splitter"));
        // Returns without change when Qt's dialog lacks these named children or the splitter has
        // another layout.
        if (!sidebar || !splitter || splitter->count() != 2)
            return;
        const auto &view = static_cast<const QAbstractItemView &>(*sidebar);
        // Adds both frame edges and room for a vertical scrollbar to the contents' width.
        const int needed = view.sizeHintForColumn(0) + 2 * sidebar->frameWidth() +
            sidebar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sidebar);
        QList<int> sizes = splitter->sizes();
        if (sizes.at(0) >= needed)
            return;
        const int grow = needed - sizes.at(0);
        // The dialog grows first, so the file pane keeps its width. For example, sizes {90, 500}
        // with needed 150 grow the dialog by 60.
        growDialog(grow);
        // Sizes are re-read after the layout ran. For example, {90, 560} has a total of 650 and
        // becomes {150, 500}.
        sizes = splitter->sizes();
        const int total = sizes.at(0) + sizes.at(1);
        splitter->setSizes({needed, std::max(0, total - needed)});
    }

    void fitDialogToColumns()
    {
        const int needed = m_view.header()->length() + 2 * m_view.frameWidth() +
            m_view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &m_view);
        if (needed > m_view.width())
            growDialog(needed - m_view.width());
    }

    void growDialog(int extra)
    {
        int width = m_dialog.width() + extra;
        if (const QScreen *screen = m_dialog.screen())
            width = std::min(width, screen->availableGeometry().width());
        if (width > m_dialog.width()) {
            m_dialog.resize(width, m_dialog.height());
            // The layout is activated now, so children have their new widths before the next
            // measurement reads them.
            if (QLayout *layout = m_dialog.layout())
                layout->activate();
        }
    }

    QFileDialog &m_dialog;
    QTreeView &m_view;
    QMetaObject::Connection m_loaded;
    bool m_shown = false;
};

} // namespace

void prepareFileDialog(QFileDialog &dialog)
{
    // Only Qt's own dialog has these parts; a desktop's dialog looks after itself.
    if (!dialog.testOption(QFileDialog::DontUseNativeDialog))
        return;
    dialog.setSidebarUrls(fileDialogPlaces());
    // The first QTreeView child is taken as the detail view. Without one, only the places are set.
    auto *view = dialog.findChild<QTreeView *>();
    if (!view)
        return;
    // Parented to the view, so it lives as long as the view; one delegate serves both columns.
    auto *columns = new RussianFileColumns(view);
    view->setItemDelegateForColumn(kSizeColumn, columns);
    view->setItemDelegateForColumn(kDateColumn, columns);
    new DialogFitter(dialog, *view);
}

QString RussianFileColumns::displayedText(const QModelIndex &index) const
{
    const QString qtText = index.data(Qt::DisplayRole).toString();
    const auto *model = qobject_cast<const QFileSystemModel *>(index.model());
    if (!model || qtText.isEmpty())
        return qtText;
    // The size is reformatted from the raw byte count, not from Qt's text.
    if (index.column() == kSizeColumn)
        return russianFileSize(model->size(index));
    if (index.column() == kDateColumn)
        return russian().toString(model->lastModified(index), QLocale::ShortFormat);
    return qtText;
}

void RussianFileColumns::initStyleOption(QStyleOptionViewItem *option,
                                         const QModelIndex &index) const
{
    // Calling the base first keeps the icon, font and alignment; only the text is replaced.
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = displayedText(index);
}

QList<QUrl> fileDialogPlaces()
{
    // "file:" is Qt's name for the computer, the list of the file systems' roots.
    QList<QUrl> places {QUrl(QStringLiteral("file:"))};
    // writableLocation may give an empty string or a folder that does not exist, and both are
    // skipped below.
    for (const auto location :
         {QStandardPaths::HomeLocation, QStandardPaths::DesktopLocation,
          QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        // A place that the user's settings make the home folder itself is listed once.
        const QUrl place =
            QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
        // Comparing cleaned absolute paths lets two spellings of one folder match.
        if (!places.contains(place))
            places.append(place);
    }
    return places;
}

QString russianFileSize(qint64 bytes)
{
    static const char16_t *const units[] = {u"байт", u"КиБ", u"МиБ", u"ГиБ",
                                            u"ТиБ",  u"ПиБ", u"ЭиБ"};
    const QLocale locale = russian();
    int power = 0;
    // Capped at 6, the last unit, which also keeps the shift at most 60 bits. For example, 51500
    // passes 1024 but not 1048576, so power is 1.
    while (power < 6 && bytes >= (Q_INT64_C(1) << (10 * (power + 1))))
        ++power;
    // 51500 / 1024 gives 50,29 with two decimals; whole bytes are shown without decimals.
    const QString number = power == 0
        ? locale.toString(bytes)
        : locale.toString(double(bytes) / double(Q_INT64_C(1) << (10 * power)), 'f', 2);
    return number + u' ' + QString::fromUtf16(units[power]);
}
