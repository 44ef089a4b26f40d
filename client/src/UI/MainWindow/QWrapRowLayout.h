// Lays its widgets out left to right, each at the width it asks for, and starts a new row where
// the next one would not fit: no widget is squeezed below its size hint, the rows grow instead.
#ifndef QWRAPROWLAYOUT_H
#define QWRAPROWLAYOUT_H

#include <QLayout>
#include <QList>

class QWrapRowLayout : public QLayout {
public:
    // Rows of rowHeight pixels, widgets centred in them; rightMargin stays free at the end of a row.
    QWrapRowLayout(QWidget* parent, int rowHeight, int rightMargin);
    ~QWrapRowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    // One row holding every widget shown.
    QSize sizeHint() const override;
    // As narrow as the widest widget shown.
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the widgets shown in rect when bApply; returns the height of the rows they take.
    int Arrange(const QRect& rect, bool bApply) const;

    QList<QLayoutItem*> m_items;
    int m_nRowHeight;
    int m_nRightMargin;
};

#endif
