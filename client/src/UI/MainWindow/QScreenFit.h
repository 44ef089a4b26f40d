// Where a dialog of its own size goes on a screen: never wider or taller than the screen's free
// area, centred in it, its title bar on the screen.
#ifndef QSCREENFIT_H
#define QSCREENFIT_H

#include <QRect>

class QWidget;

class QScreenFit {
public:
    // The geometry of a dialog that wants the given size on a screen whose free area is given.
    static QRect Placed(const QSize& wanted, const QRect& available);
    // Lays out a dialog not shown yet, outermost layout first, so that its parts have the sizes
    // they will have on show (before that every child is 100 px wide).
    static void LayOut(QWidget* pDialog);
    // Gives a dialog its place on the screen of the given widget, within the screen's free area.
    static void Place(QWidget* pDialog, const QWidget* pOnScreenOf);
};

#endif
