// Draws a tree's item texts whole in their column: a text too wide for it goes onto further
// lines, first between the groups it separates by two spaces ("R: 1  G: 2  B: 3"), then, for a
// group still too wide, between its "Name: value" fields, and last at any space. Row heights
// follow the column's width; the items' texts stay as they are.
#ifndef QFIELDLINESDELEGATE_H
#define QFIELDLINESDELEGATE_H

#include <QStyledItemDelegate>

class QTreeView;

class QFieldLinesDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Installs itself on the view and lays the rows out again whenever a column's width changes.
    explicit QFieldLinesDelegate(QTreeView* view);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The text with line separators (QChar::LineSeparator) where it breaks to fit width pixels.
    static QString FitLines(const QString& text, const QFont& font, int width);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    static int TextWidth(const QStyleOptionViewItem& option);

    QTreeView* m_pView;
};

#endif
