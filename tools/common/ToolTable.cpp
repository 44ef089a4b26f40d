#include "ToolTable.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>

void FitColumnsToTexts(QTableWidget* table, const QVector<int>& widths) {
    QHeaderView* header = table->horizontalHeader();
    header->ensurePolished();
    // The header measures its texts in bold (as it draws a highlighted section); these tables
    // draw them plain, so the plain text's width takes the bold one's place.
    const QFontMetrics plain(header->font());
    QFont boldFont = header->font();
    boldFont.setBold(true);
    const QFontMetrics bold(boldFont);
    int total = 0;
    for (int c = 0; c < table->columnCount(); ++c) {
        const QString text = table->model()->headerData(c, Qt::Horizontal).toString();
        // Sections drawn without padding or lines between them keep a letter's room after their
        // text, so two headers never read as one.
        const int need = header->sectionSizeHint(c) - bold.size(0, text).width() + plain.size(0, text).width() +
                         plain.horizontalAdvance(QLatin1Char('M'));
        // The cells as the table's delegate measures them on one line (icon and margins included);
        // the view's own measure is public only as the item view's.
        const int cells = static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(c);
        const int width = std::max({c < widths.size() ? widths[c] : 0, need, cells});
        table->setColumnWidth(c, width);
        total += width;
    }
    table->setMinimumWidth(total + 2 * table->frameWidth() + table->verticalScrollBar()->sizeHint().width());
}
