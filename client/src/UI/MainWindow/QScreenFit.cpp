/*
 * Fits a dialog to a screen's free area. Placed shrinks the wanted size to that area and centres
 * it, Place applies it and fixes any shrunk size, and LayOut settles layouts first so the size
 * read is final.
 */
#include "QScreenFit.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QLayout>
#include <QWidget>

#include <algorithm>

QRect QScreenFit::Placed(const QSize& wanted, const QRect& available) {
    const int w = std::min(wanted.width(), available.width());
    const int h = std::min(wanted.height(), available.height());
    // Wanting 800 × 600 in a 1920 × 1040 area at (0, 0) gives x 560, y 220; a 2000-wide wish
    // becomes 1920 at x 0.
    return QRect(available.x() + (available.width() - w) / 2, available.y() + (available.height() - h) / 2, w, h);
}

void QScreenFit::LayOut(QWidget* pDialog) {
    if (!pDialog) return;
    QList<QWidget*> widgets = pDialog->findChildren<QWidget*>();
    widgets.prepend(pDialog);
    for (QWidget* w : widgets)
        if (w->layout()) w->layout()->activate();
}

void QScreenFit::Place(QWidget* pDialog, const QWidget* pOnScreenOf) {
    if (!pDialog) return;
    const QRect available = QApplication::desktop()->availableGeometry(pOnScreenOf ? pOnScreenOf : pDialog);
    const QRect placed = Placed(pDialog->size(), available);
    // A dialog of fixed size keeps it only where the screen has room for it.
    if (placed.width() < pDialog->width()) pDialog->setFixedWidth(placed.width());
    if (placed.height() < pDialog->height()) pDialog->setFixedHeight(placed.height());
    pDialog->move(placed.topLeft());
}
