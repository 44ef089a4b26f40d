#include "QFieldLinesDelegate.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace {
// Where a text may break, most preferred first: between groups (two spaces), before a "Name: "
// inside a group, at any space. The gap stays when the parts share a line.
struct Break {
    QRegularExpression at;
    QString gap;
};
const Break kBreaks[] = {
    {QRegularExpression(QStringLiteral("  ")), QStringLiteral("  ")},
    {QRegularExpression(QStringLiteral(" (?=\\S+: )")), QStringLiteral(" ")},
    {QRegularExpression(QStringLiteral(" ")), QStringLiteral(" ")},
};

// As a text layout measures it, to the next whole pixel.
bool Fits(const QString& text, const QFontMetricsF& metrics, int width) {
    return std::ceil(metrics.horizontalAdvance(text)) <= width;
}

// The text's lines within width: its parts at the first kind of break that has any, as few lines
// as hold them, and each line still too wide broken at the next kind. A word wider than width
// keeps a line of its own.
QStringList Lines(const QString& text, const QFontMetricsF& metrics, int width, size_t level = 0) {
    if (level == std::size(kBreaks) || Fits(text, metrics, width)) return {text};
    const Break& brk = kBreaks[level];
    QStringList packed;
    for (const QString& part : text.split(brk.at)) {
        if (!packed.isEmpty() && Fits(packed.last() + brk.gap + part, metrics, width))
            packed.last() += brk.gap + part;
        else
            packed << part;
    }
    QStringList lines;
    for (const QString& line : packed) lines << Lines(line, metrics, width, level + 1);
    return lines;
}
}  // namespace

QFieldLinesDelegate::QFieldLinesDelegate(QTreeView* view) : QStyledItemDelegate(view), m_pView(view) {
    view->setItemDelegate(this);
    view->setUniformRowHeights(false);
    // Queued: the header is still resizing its sections when it tells.
    connect(view->header(), &QHeaderView::sectionResized, view, &QTreeView::doItemsLayout, Qt::QueuedConnection);
}

QString QFieldLinesDelegate::FitLines(const QString& text, const QFont& font, int width) {
    return Lines(text, QFontMetricsF(font), width).join(QChar::LineSeparator);
}

QSize QFieldLinesDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    if (opt.rect.width() <= 0) {
        // The tree asks without a width: the item's room in its column, right of its indentation.
        int width = m_pView->columnWidth(index.column());
        if (m_pView->header()->visualIndex(index.column()) == 0) {
            int depth = m_pView->rootIsDecorated() ? 1 : 0;
            for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) ++depth;
            width -= depth * m_pView->indentation();
        }
        opt.rect.setWidth(width);
    }
    initStyleOption(&opt, index);
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), opt.widget);
    // A style that sets the items' height (a style sheet) leaves further lines out: they are added
    // to the height of an item of one line.
    const int lines = opt.text.count(QChar::LineSeparator) + 1;
    if (lines > 1) {
        QStyleOptionViewItem one = opt;
        one.text = opt.text.section(QChar::LineSeparator, 0, 0);
        const int oneLine = style->sizeFromContents(QStyle::CT_ItemViewItem, &one, QSize(), opt.widget).height();
        size.setHeight(std::max(size.height(), oneLine + (lines - 1) * QFontMetrics(opt.font).lineSpacing()));
    }
    return size;
}

void QFieldLinesDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!(option->features & QStyleOptionViewItem::HasDisplay) || option->rect.width() <= 0) return;
    option->features &= ~QStyleOptionViewItem::WrapText;  // the lines are made here
    option->text = FitLines(option->text, option->font, TextWidth(*option));
}

int QFieldLinesDelegate::TextWidth(const QStyleOptionViewItem& option) {
    // The item's width less what the style puts around a line of text (margins, an icon).
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    QStyleOptionViewItem one = option;
    one.text = QStringLiteral("X");
    one.rect = QRect();
    const int around = style->sizeFromContents(QStyle::CT_ItemViewItem, &one, QSize(), option.widget).width() -
                       int(std::ceil(QFontMetricsF(option.font).horizontalAdvance(one.text)));
    return option.rect.width() - around;
}
