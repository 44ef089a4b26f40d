/*
 * Tests for a widget that maps a rectangle between its own pixels and a sensor of a given maximum
 * size. The conversion cases fix the scale and the rounding. The setter cases fix how a stored
 * rectangle is pulled back inside the maximum and what each setter emits. The drag cases fix how a
 * press, moves and a release become a sensor rectangle, and the last test reads painted pixels for
 * the background, the stored rectangle and the rectangle drawn during a drag.
 */
#include "KitTestUtil.h"
#include "ORXCustomDrawRect.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
// Sends one whole drag: a press, a move to the midpoint, a move to the end and a release. The
// moves pass Qt::NoButton as their button, as Qt's own move events do.
void Drag(ORXCustomDrawRect& w, QPoint from, QPoint to)
{
    kittest::Mouse(&w, QEvent::MouseButtonPress, from);
    kittest::Mouse(&w, QEvent::MouseMove, (from + to) / 2, Qt::NoButton);
    kittest::Mouse(&w, QEvent::MouseMove, to, Qt::NoButton);
    kittest::Mouse(&w, QEvent::MouseButtonRelease, to);
}
}

TEST(DrawRect, ConversionsBothWays)
{
    // toSensor is value scaled by the maximum over the widget's size, and toWidget is the reverse;
    // horizontal picks width, otherwise height.
    struct Case
    {
        int maxW, maxH, widgetW, widgetH;
        int value;
        bool horizontal;
        int toSensor, toWidget;
    };
    // Results round to the nearest integer with halves going up, so 1000*1/400 = 2.5 gives 3. A
    // maximum of zero or below gives 0 both ways.
    const Case cases[] = {
        {2448, 2048, 400, 280, 100, true, 612, 16},   // 2448*100/400; 400*100/2448 = 16.3
        {2448, 2048, 400, 280, 70, false, 512, 10},   // 2048*70/280; 280*70/2048 = 9.57
        {2448, 2048, 400, 280, 201, true, 1230, 33},  // 1230.12; 32.8
        {2448, 2048, 400, 280, 141, false, 1031, 19}, // 1031.31; 19.3
        {2448, 2048, 400, 280, 2448, true, 14982, 400},
        {1000, 1000, 400, 400, 1, true, 3, 0},        // 2.5 rounds up to 3; 0.4 to 0
        {0, 1000, 400, 280, 50, true, 0, 0},          // no maximum: everything is 0
        {-5, 1000, 400, 280, 50, true, 0, 0},
    };
    for (const Case& c : cases) {
        ORXCustomDrawRect w(c.maxW, c.maxH, nullptr);
        w.resize(c.widgetW, c.widgetH);
        EXPECT_EQ(w.ToSensor(c.value, c.horizontal), c.toSensor) << c.value;
        EXPECT_EQ(w.ToWidget(c.value, c.horizontal), c.toWidget) << c.value;
    }
    // A widget of size zero also gives 0 in both directions.
    ORXCustomDrawRect zero(100, 100, nullptr);
    zero.resize(0, 0);
    EXPECT_EQ(zero.ToSensor(10, true), 0);
    EXPECT_EQ(zero.ToWidget(10, false), 0);
}

TEST(DrawRect, SetCurrentRectPullsOffsetsBackAndAlwaysEmits)
{
    struct Case
    {
        QRect in;
        QRect stored;
    };
    // An offset whose far edge passes the maximum is moved back so that edge lands on it: 2000 +
    // 1000 passes 2448, so x becomes 1448. A size larger than the maximum drives the offset
    // negative (2448 - 3000 = -552), and offsets already negative are kept as given.
    const Case cases[] = {
        {QRect(0, 0, 2448, 2048), QRect(0, 0, 2448, 2048)},
        {QRect(2000, 0, 1000, 100), QRect(1448, 0, 1000, 100)},
        {QRect(0, 0, 3000, 100), QRect(-552, 0, 3000, 100)},
        {QRect(10, 2000, 100, 100), QRect(10, 1948, 100, 100)},
        {QRect(-20, -30, 10, 10), QRect(-20, -30, 10, 10)},
    };
    for (const Case& c : cases) {
        ORXCustomDrawRect w(2448, 2048, nullptr);
        // Each call returns true and emits SigUpdateParam exactly once, carrying the stored
        // rectangle after it is pulled back.
        QSignalSpy spy(&w, SIGNAL(SigUpdateParam(int, int, int, int)));
        EXPECT_TRUE(w.setCurrentRect(c.in.x(), c.in.y(), c.in.width(), c.in.height()));
        EXPECT_EQ(w.getCurrentRect(), c.stored);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(QRect(spy.at(0).at(0).toInt(), spy.at(0).at(1).toInt(), spy.at(0).at(2).toInt(), spy.at(0).at(3).toInt()),
                  c.stored);
    }
    ORXCustomDrawRect w(100, 100, nullptr);
    // This overload takes Qt's inclusive corners, so (10,20) to (29,59) is 20 by 40.
    w.setCurrentRect(QRect(QPoint(10, 20), QPoint(29, 59)));
    EXPECT_EQ(w.getCurrentRect(), QRect(10, 20, 20, 40));
    // Single setters keep the same rule: x 10 plus width 95 passes 100, so x drops to 5; below, y
    // 70 plus height 40 passes 100, so y becomes 60.
    w.setCurrentWidth(95);
    EXPECT_EQ(w.getCurrentRect(), QRect(5, 20, 95, 40));
    w.setCurrentYOffset(70);
    EXPECT_EQ(w.getCurrentRect(), QRect(5, 60, 95, 40));
    // A new maximum does not re-check the rectangle already stored.
    w.setMaxValue(1000, 1000); // stored only
    EXPECT_EQ(w.getCurrentRect(), QRect(5, 60, 95, 40));
}

TEST(DrawRect, DragIsConvertedToSensorPixelsOnRelease)
{
    struct Case
    {
        QPoint from, to;
        QRect sensor;
    };
    // The widget is 400 by 280 over a 2448 by 2048 sensor, and the rectangle spans both end
    // pixels: 100 to 300 is 201 pixels, 2448*201/400 = 1230; 70 to 210 is 141 pixels, 1031. Points
    // outside are clamped first, -50 to 0 and 500 to 279, so y is 2048*100/280 = 731 and the
    // height is 2048*180/280 = 1317.
    const Case cases[] = {
        {QPoint(100, 70), QPoint(300, 210), QRect(612, 512, 1230, 1031)},
        {QPoint(300, 210), QPoint(100, 70), QRect(612, 512, 1230, 1031)}, // any direction
        {QPoint(200, 100), QPoint(-50, 500), QRect(0, 731, 1230, 1317)},  // clamped to (0, 279)
        {QPoint(10, 10), QPoint(10, 10), QRect(61, 73, 6, 7)},            // a click: one widget pixel
    };
    for (const Case& c : cases) {
        ORXCustomDrawRect w(2448, 2048, nullptr);
        w.resize(400, 280);
        w.show();
        QSignalSpy update(&w, SIGNAL(SigUpdateParam(int, int, int, int)));
        QSignalSpy changed(&w, SIGNAL(SigCurrentRectChange()));
        Drag(w, c.from, c.to);
        // A drag reports itself once through SigCurrentRectChange and, unlike the setters above,
        // sends no SigUpdateParam.
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(update.count(), 0);
        EXPECT_EQ(w.getCurrentRect(), c.sensor) << c.from.x() << "," << c.from.y() << " -> " << c.to.x() << "," << c.to.y();
    }
}

TEST(DrawRect, WithoutAMaximumADragSavesZeros)
{
    // With a maximum of zero every conversion gives 0, so the saved rectangle is all zeros.
    ORXCustomDrawRect w(0, 0, nullptr);
    w.resize(400, 280);
    Drag(w, QPoint(10, 10), QPoint(200, 200));
    EXPECT_EQ(w.getCurrentRect(), QRect(0, 0, 0, 0));
}

TEST(DrawRect, PaintsBackgroundRectangleAndDragRectangle)
{
    // Widget and maximum are both 100, so sensor and widget pixels match one to one.
    ORXCustomDrawRect w(100, 100, nullptr);
    w.resize(100, 100);
    w.setBackgroundColor(QColor(10, 20, 30));
    w.setRectBorderWidth(4);
    w.setCurrentRect(20, 20, 60, 60);
    QImage img = w.grab().toImage();
    EXPECT_EQ(img.pixelColor(5, 5), QColor(10, 20, 30));
    // (20,50) lies on the stored rectangle's left edge, inside its 4-pixel border, which is
    // painted green.
    EXPECT_EQ(img.pixelColor(20, 50), QColor(Qt::green));
    // A press and a move with no release leave a drag under way; its rectangle from (5,5) is
    // painted red, seen on its left edge at (5,50).
    kittest::Mouse(&w, QEvent::MouseButtonPress, QPoint(5, 5));
    kittest::Mouse(&w, QEvent::MouseMove, QPoint(95, 95), Qt::NoButton);
    img = w.grab().toImage();
    EXPECT_EQ(img.pixelColor(5, 50), QColor(Qt::red));
}
