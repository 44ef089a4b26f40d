// The Lookup Table page without a camera: the curve file, the plot-to-table scale, the editor's
// three lines and its mouse handling, and the page's file operations driven by its buttons.
#include "DialogWatcher.h"
#include "QClassfiedFeatureManager.h"
#include "QComboBoxEx.h"
#include "QGroupBoxEx.h"
#include "QLUTCurveFile.h"
#include "QLUTDrawWidget.h"
#include "QLUTScale.h"
#include "QLUTThread.h"
#include "QLUTWidget.h"
#include "QPropertyComboBox.h"
#include "QPushButtonEx.h"
#include "QPushButtonExColor.h"

#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// The identity curve: one point per plot column, with height equal to its column. The tests expect
// it from a cleared editor in every style.
QVector<QPoint> Diagonal() {
    QVector<QPoint> points;
    for (int n = 0; n < lut::kPoints; ++n) points.append(QPoint(n, n));
    return points;
}

// Lays points out as the curve file does, with x and y each on its own CRLF-ended line: (1, 3)
// becomes "1\r\n3\r\n".
QByteArray Lines(const QVector<QPoint>& points) {
    QByteArray text;
    for (const QPoint& p : points) text += QByteArray::number(p.x()) + "\r\n" + QByteArray::number(p.y()) + "\r\n";
    return text;
}

QVector<QPoint> Pairs(int count) {
    QVector<QPoint> points;
    // x wraps after the last plot column, so counts beyond the editor's size still stay in the
    // plot. y = 3n mod 200 makes the curve differ from the diagonal, so a read that keeps the old
    // points is caught.
    for (int n = 0; n < count; ++n) points.append(QPoint(n % (lut::kPlotSize + 1), (3 * n) % 200));
    return points;
}

// The message box's own text among its labels (the title bar's label comes first).
bool Shows(const DialogWatcher::Message& m, const char* text) { return m.texts.split('|').contains(text); }

// True only when the file opens and every byte is written.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QVector<QPoint> Curve(QLUTDrawWidget& w, int style) {
    // The style switch stays in effect after the call.
    w.SetDrawLineChanged(style);
    QVector<QPoint> points;
    w.GetSettinngPoints(points);
    return points;
}

void SendMouse(QWidget* w, QEvent::Type type, const QPoint& pixel, Qt::MouseButtons buttons) {
    // Qt gives move events no causing button, so only presses and releases name the left button.
    // The buttons argument carries what is held.
    QMouseEvent e(type, QPointF(pixel), w->mapToGlobal(pixel), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    // sendEvent delivers synchronously, so the widget has handled the event when this returns.
    QCoreApplication::sendEvent(w, &e);
}

// A press, a move and a release at logical plot positions, as a user's drag.
void Drag(QLUTDrawWidget& w, const QPoint& from, const QPoint& to) {
    // ToWidgetPoint maps plot coordinates to pixels, so callers give positions in plot units.
    SendMouse(&w, QEvent::MouseButtonPress, QLUTDrawWidget::ToWidgetPoint(from), Qt::LeftButton);
    SendMouse(&w, QEvent::MouseMove, QLUTDrawWidget::ToWidgetPoint(to), Qt::LeftButton);
    // The release reports no button still held.
    SendMouse(&w, QEvent::MouseButtonRelease, QLUTDrawWidget::ToWidgetPoint(to), Qt::NoButton);
}

}  // namespace

// ---------------------------------------------------------------- curve file

TEST(LutCurveFile, WritesCrLfLinesAndReadsThemBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("curve.txt");
    QVector<QPoint> points = Pairs(lut::kPoints);
    ASSERT_EQ(QLUTCurveFile::Write(path, points), QLUTCurveFile::kOk);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes, Lines(points));
    // Pairs begins with (0,0) and (1,3), which gives these leading bytes.
    EXPECT_TRUE(bytes.startsWith("0\r\n0\r\n1\r\n3\r\n"));
    QVector<QPoint> read;
    ASSERT_EQ(QLUTCurveFile::Read(path, read), QLUTCurveFile::kOk);
    EXPECT_EQ(read, points);
}

TEST(LutCurveFile, TakesExactlyTheEditorsNumberOfPointsAndNothingMalformed) {
    // Each malformed case makes one change to this good file. For "last y missing", lastIndexOf
    // starting at size-3 skips the final CRLF and finds the one ending the last x, so left keeps
    // everything through that x and drops the last y.
    const QByteArray good = Lines(Pairs(lut::kPoints));
    struct Case {
        const char* what;
        QByteArray bytes;
        QLUTCurveFile::Result expected;
    } cases[] = {
        {"a whole curve", good, QLUTCurveFile::kOk},
        {"plain LF line ends", QByteArray(good).replace("\r\n", "\n"), QLUTCurveFile::kOk},
        {"last line without its end", good.left(good.size() - 2), QLUTCurveFile::kOk},
        {"empty file", QByteArray(), QLUTCurveFile::kBadFormat},
        {"one pair", Lines(Pairs(1)), QLUTCurveFile::kBadFormat},
        {"one point too few", Lines(Pairs(lut::kPoints - 1)), QLUTCurveFile::kBadFormat},
        {"one point too many", Lines(Pairs(lut::kPoints + 1)), QLUTCurveFile::kBadFormat},
        {"last y missing", good.left(good.lastIndexOf("\r\n", good.size() - 3) + 2), QLUTCurveFile::kBadFormat},
        {"a letter", QByteArray(good).replace("\r\n7\r\n", "\r\n7a\r\n"), QLUTCurveFile::kBadFormat},
        {"a blank line", QByteArray("\r\n") + good, QLUTCurveFile::kBadFormat},
        {"below the plot", QByteArray("-1\r\n") + good.mid(good.indexOf("\r\n") + 2), QLUTCurveFile::kBadFormat},
        {"above the plot", QByteArray("321\r\n") + good.mid(good.indexOf("\r\n") + 2), QLUTCurveFile::kBadFormat},
        {"hexadecimal", QByteArray("0x0\r\n") + good.mid(good.indexOf("\r\n") + 2), QLUTCurveFile::kBadFormat},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("case.txt");
        ASSERT_TRUE(WriteFile(path, c.bytes));
        // Seeded with one point so the test can see that a failed read leaves the vector
        // untouched.
        QVector<QPoint> points{QPoint(7, 7)};
        EXPECT_EQ(QLUTCurveFile::Read(path, points), c.expected);
        if (c.expected == QLUTCurveFile::kOk)
            EXPECT_EQ(points, Pairs(lut::kPoints));
        else
            EXPECT_EQ(points, QVector<QPoint>{QPoint(7, 7)}) << "a failed read changes nothing";
    }
    QVector<QPoint> points;
    // A missing file and an empty path both fail to open, and so does writing into a folder that
    // does not exist.
    EXPECT_EQ(QLUTCurveFile::Read(dir.filePath("missing.txt"), points), QLUTCurveFile::kCannotOpen);
    EXPECT_EQ(QLUTCurveFile::Read(QString(), points), QLUTCurveFile::kCannotOpen);
    EXPECT_EQ(QLUTCurveFile::Write(dir.filePath("no/such/folder.txt"), Diagonal()), QLUTCurveFile::kCannotOpen);
}

// ---------------------------------------------------------------- plot and table

TEST(LutScale, ColumnsReachEveryEntryUpToTheLast) {
    // A 12-bit table: each column's first index, the last column the last entry.
    const long long expected[] = {0, 13, 26, 39, 52, 64, 77};
    // These match rounding n·4095/320 up: column 1 gives 12.8 → 13, column 5 gives 63.98 → 64, and
    // column 319 gives 4082.2 → 4083.
    for (int n = 0; n < 7; ++n) EXPECT_EQ(lut::FirstIndexAtColumn(n, 4095), expected[n]) << n;
    EXPECT_EQ(lut::FirstIndexAtColumn(319, 4095), 4083);
    EXPECT_EQ(lut::FirstIndexAtColumn(320, 4095), 4095);
    // Each column's index lies in that column; a table narrower than the plot has every entry read.
    for (long long indexMax : {4095LL, 1023LL, 320LL, 255LL, 7LL, 1LL}) {
        SCOPED_TRACE(indexMax);
        QSet<long long> read;
        for (int n = 0; n < lut::kPoints; ++n) {
            const long long k = lut::FirstIndexAtColumn(n, indexMax);
            // A column's first index never plots left of that column. For tables at least as wide
            // as the plot, it plots exactly in that column.
            ASSERT_GE(lut::ToPlot(k, indexMax), n);
            if (indexMax >= lut::kPlotSize) {
                EXPECT_EQ(lut::ToPlot(k, indexMax), n);
            }
            read.insert(k);
        }
        EXPECT_TRUE(read.contains(indexMax));
        // In a narrower table columns share indices, and the set drops the duplicates, leaving one
        // per entry.
        if (indexMax <= lut::kPlotSize) {
            EXPECT_EQ(read.size(), indexMax + 1);
        }
    }
    EXPECT_EQ(lut::ToPlot(4095, 4095), 320);
    // 2047·320/4095 = 159.96 falls to 159, and 160·4095/320 = 2047.5 falls to 2047.
    EXPECT_EQ(lut::ToPlot(2047, 4095), 159);
    EXPECT_EQ(lut::FromPlot(160, 4095), 2047);
    EXPECT_EQ(lut::FromPlot(320, 4095), 4095);
    // Ranges of 0 or less from a camera divide nothing.
    for (long long max : {0LL, -1LL}) {
        // For these ranges, every conversion returns 0 instead of dividing.
        EXPECT_EQ(lut::ToPlot(5, max), 0);
        EXPECT_EQ(lut::FromPlot(5, max), 0);
        EXPECT_EQ(lut::FirstIndexAtColumn(5, max), 0);
    }
}

TEST(LutScale, ApplyingTheCurveWritesEveryIndexIncludingTheLast) {
    const QVector<QPoint> table = QLUTWidget::TableFromCurve(Diagonal(), 4095, 4095);
    ASSERT_EQ(table.size(), 4096);
    for (int i = 0; i < table.size(); ++i) {
        ASSERT_EQ(table[i].x(), i);
        // Entry i takes the curve's height at column i·320/4095, rounded down.
        ASSERT_EQ(table[i].y(), lut::FromPlot(int(i * 320LL / 4095), 4095)) << i;
    }
    EXPECT_EQ(table.first(), QPoint(0, 0));
    EXPECT_EQ(table.last(), QPoint(4095, 4095));
    EXPECT_EQ(table[2048].y(), 2047);  // column 160, height 160

    // The point is taken by its place in the set; a short set ends the table at its end.
    QVector<QPoint> flat(lut::kPoints, QPoint(999, 160));
    // The x of 999 is ignored. The table has 256 entries, and entry 255 gets 160·255/320 = 127.5,
    // which falls to 127.
    EXPECT_EQ(QLUTWidget::TableFromCurve(flat, 255, 255).size(), 256);
    EXPECT_EQ(QLUTWidget::TableFromCurve(flat, 255, 255).last(), QPoint(255, 127));
    const QVector<QPoint> shortTable = QLUTWidget::TableFromCurve(Diagonal().mid(0, 300), 4095, 4095);
    // With only 300 columns, the table stops just before column 300's first entry.
    EXPECT_EQ(shortTable.size(), int(lut::FirstIndexAtColumn(300, 4095)));
    // A range of zero or less yields no entries.
    EXPECT_TRUE(QLUTWidget::TableFromCurve(Diagonal(), 0, 4095).isEmpty());
    EXPECT_TRUE(QLUTWidget::TableFromCurve(Diagonal(), 4095, 0).isEmpty());
    EXPECT_TRUE(QLUTWidget::TableFromCurve(Diagonal(), -3, 4095).isEmpty());
}

// ---------------------------------------------------------------- editor

TEST(LutDrawWidget, ClearDrawGivesTheDiagonalInEveryStyle) {
    QLUTDrawWidget w;
    w.ClearDraw();
    EXPECT_EQ(Curve(w, QLUTDrawWidget::kFoldLine), Diagonal());
    EXPECT_EQ(Curve(w, QLUTDrawWidget::kFreeLine), Diagonal());
    const QVector<QPoint> smooth = Curve(w, QLUTDrawWidget::kSmoothLine);
    ASSERT_EQ(smooth.size(), lut::kPoints);
    for (int n = 0; n < smooth.size(); ++n) ASSERT_EQ(smooth[n].x(), n);
    EXPECT_EQ(smooth.first(), QPoint(0, 0));
    // The smooth curve passes through its middle control point.
    EXPECT_EQ(smooth[160], QPoint(160, 160));
    EXPECT_EQ(smooth.last(), QPoint(320, 320));
}

TEST(LutDrawWidget, ATableSetsAllThreeCurvesAndKeepsEachStyleApart) {
    QLUTDrawWidget w;
    QVector<QPoint> points;
    for (int n = 0; n < lut::kPoints; ++n) points.append(QPoint(n, 320 - n / 2));
    // Takes fold control points from every 80th column and smooth control points from columns 0,
    // 160 and 320 of the given set.
    w.SetLUTInfo(4095, 4095, points, QLUTDrawWidget::kFoldLine);
    EXPECT_EQ(w.FoldPoints(), (QVector<QPoint>{points[0], points[80], points[160], points[240], points[320]}));
    EXPECT_EQ(w.SmoothPoints(), (QVector<QPoint>{points[0], points[160], points[320]}));
    EXPECT_EQ(Curve(w, QLUTDrawWidget::kFreeLine), points);
    const QVector<QPoint> fold = Curve(w, QLUTDrawWidget::kFoldLine);
    ASSERT_EQ(fold.size(), lut::kPoints);
    // The columns between fold control points are filled in, while each control point keeps its
    // exact height.
    for (int k : {0, 80, 160, 240, 320}) EXPECT_EQ(fold[k], points[k]) << k;
    // The smooth line's pieces meet level at the middle control point.
    const QVector<QPoint> smooth = Curve(w, QLUTDrawWidget::kSmoothLine);
    ASSERT_EQ(smooth.size(), lut::kPoints);
    EXPECT_EQ(smooth.first(), points[0]);
    EXPECT_EQ(smooth[160], points[160]);
    EXPECT_EQ(smooth.last(), points[320]);
    EXPECT_LE(std::abs(smooth[159].y() - smooth[161].y()), 1);

    // Ranges of 0 change nothing; a short set (a narrow table) fills every column safely.
    w.SetLUTInfo(0, 4095, Diagonal(), QLUTDrawWidget::kFoldLine);
    w.SetLUTInfo(4095, 0, Diagonal(), QLUTDrawWidget::kFoldLine);
    // Both zero-range calls were ignored, so the free curve is still the earlier set.
    EXPECT_EQ(Curve(w, QLUTDrawWidget::kFreeLine), points);
    w.SetLUTInfo(255, 255, {QPoint(0, 10), QPoint(1, 20), QPoint(2, 30)}, QLUTDrawWidget::kFoldLine);
    // With only three points, every fold control point past the set takes the last point's height,
    // 30.
    EXPECT_EQ(w.FoldPoints(), (QVector<QPoint>{{0, 10}, {80, 30}, {160, 30}, {240, 30}, {320, 30}}));
    EXPECT_EQ(Curve(w, QLUTDrawWidget::kFoldLine).size(), lut::kPoints);
    EXPECT_EQ(Curve(w, QLUTDrawWidget::kSmoothLine).size(), lut::kPoints);
    EXPECT_EQ(Curve(w, QLUTDrawWidget::kFreeLine).size(), lut::kPoints);
    // An empty set leaves the fold and smooth styles with no curve at all.
    w.SetLUTInfo(255, 255, {}, QLUTDrawWidget::kFoldLine);
    EXPECT_TRUE(Curve(w, QLUTDrawWidget::kFoldLine).isEmpty());
    EXPECT_TRUE(Curve(w, QLUTDrawWidget::kSmoothLine).isEmpty());
}

TEST(LutDrawWidget, ControlPointsMoveOnlyUpAndDownAndOnlyFromNearby) {
    QLUTDrawWidget w;
    w.show();
    w.ClearDraw();
    // 9 right of and 9 above (80, 80) picks it up; a release 4 left of its column moves it.
    Drag(w, QPoint(89, 89), QPoint(76, 200));
    EXPECT_EQ(w.FoldPoints()[1], QPoint(80, 200));
    // 10 away picks up nothing.
    Drag(w, QPoint(90, 200), QPoint(80, 40));
    EXPECT_EQ(w.FoldPoints()[1], QPoint(80, 200));
    // 5 beside its column leaves it where it was.
    Drag(w, QPoint(80, 200), QPoint(85, 40));
    EXPECT_EQ(w.FoldPoints()[1], QPoint(80, 200));
    // Released outside the plot: stays.
    Drag(w, QPoint(80, 200), QPoint(80, 330));
    EXPECT_EQ(w.FoldPoints()[1], QPoint(80, 200));
    const QVector<QPoint> fold = Curve(w, QLUTDrawWidget::kFoldLine);
    // The fold line interpolates: halfway from (0,0) to (80,200) is 100, and halfway from (80,200)
    // to (160,160) is 180.
    EXPECT_EQ(fold[40], QPoint(40, 100));
    EXPECT_EQ(fold[120], QPoint(120, 180));

    w.SetDrawLineChanged(QLUTDrawWidget::kSmoothLine);
    // In smooth style the same drag moves the middle smooth control point, released 3 columns off.
    Drag(w, QPoint(160, 160), QPoint(163, 60));
    EXPECT_EQ(w.SmoothPoints()[1], QPoint(160, 60));
    EXPECT_EQ(Curve(w, QLUTDrawWidget::kSmoothLine)[160], QPoint(160, 60));
    EXPECT_EQ(w.FoldPoints()[1], QPoint(80, 200)) << "the other styles keep their curves";
    w.SetDrawLineChanged(QLUTDrawWidget::kFoldLine);
    // Saves a picture of the editor next to the test program.
    w.grab().save(QCoreApplication::applicationDirPath() + "/lut_editor_fold.png");
}

TEST(LutDrawWidget, FreeLinePaintsSevenColumnsWithinThePlot) {
    QLUTDrawWidget w;
    w.show();
    w.ClearDraw();
    w.SetDrawLineChanged(QLUTDrawWidget::kFreeLine);
    // A stroke covers seven columns centred on the press, clipped at the plot edges: column 1
    // paints 0 to 4, and column 318 below paints 315 to 320.
    Drag(w, QPoint(1, 50), QPoint(1, 50));
    Drag(w, QPoint(318, 250), QPoint(318, 250));
    // Outside the plot nothing is painted.
    Drag(w, QPoint(150, 330), QPoint(150, 330));
    const QVector<QPoint> free = Curve(w, QLUTDrawWidget::kFreeLine);
    ASSERT_EQ(free.size(), lut::kPoints);
    for (int n = 0; n < lut::kPoints; ++n) {
        // Columns between the two strokes keep the diagonal.
        const QPoint expected = n <= 4 ? QPoint(n, 50) : n >= 315 ? QPoint(n, 250) : QPoint(n, n);
        ASSERT_EQ(free[n], expected) << n;
    }
    // A move without a press paints nothing.
    SendMouse(&w, QEvent::MouseMove, QLUTDrawWidget::ToWidgetPoint(QPoint(100, 10)), Qt::NoButton);
    EXPECT_EQ(Curve(w, QLUTDrawWidget::kFreeLine)[100], QPoint(100, 100));
    w.grab().save(QCoreApplication::applicationDirPath() + "/lut_editor_free.png");
}

// ---------------------------------------------------------------- page

class LutPage : public ::testing::Test {
protected:
    void SetUp() override {
        QClassfiedFeatureManager* gateway = QClassfiedFeatureManager::Instance();
        ASSERT_TRUE(gateway);
        // -1 leaves the manager with no camera, so the page has nothing to read.
        gateway->OnSetCameraID(-1);
        page.resize(700, 700);
        page.show();
        // The buttons sit inside the "Enable" group, usable only while it is checked.
        page.EnableGroup()->setChecked(true);
    }
    QLUTWidget page;
    DialogWatcher watcher;
    QTemporaryDir dir;
};

TEST_F(LutPage, WithoutACameraTheTableIsOffAndTheCameraButtonsStayDisabled) {
    page.UpdateFeatures();
    // Without a camera the page disables the whole group, so the test waits for that rather than
    // racing the worker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.EnableGroup()->isEnabled(); }, 30000));
    // A short wait lets the remaining updates arrive before the checks.
    QTest::qWait(50);
    EXPECT_FALSE(page.EnableGroup()->isChecked());
    EXPECT_FALSE(page.LoadButton()->isEnabled());
    EXPECT_FALSE(page.ApplyButton()->isEnabled());
    EXPECT_EQ(page.Selector()->count(), 0);
    EXPECT_TRUE(watcher.messages.isEmpty()) << "showing the page is silent";
}

TEST_F(LutPage, LineStyleNamesAreSetAgainOnALanguageChange) {
    QComboBoxEx* styles = page.LineStyleCombo();
    ASSERT_EQ(styles->count(), 3);
    // Overwritten so the event must set the names again.
    for (int i = 0; i < 3; ++i) styles->setItemText(i, "x");
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&page, &change);
    EXPECT_EQ(styles->itemText(0), "Fold Line");
    EXPECT_EQ(styles->itemText(1), "Smooth Line");
    EXPECT_EQ(styles->itemText(2), "Free Line");
}

TEST_F(LutPage, ExportAfterClearWritesTheDiagonalAndImportReadsItBack) {
    const QString path = dir.filePath("diagonal.txt");
    // No curve yet: nothing to export, not even a dialog.
    QTest::mouseClick(page.ExportButton(), Qt::LeftButton);
    // fileDialogs counts the file dialogs opened; zero means the export stopped before asking.
    EXPECT_EQ(watcher.fileDialogs, 0);

    QTest::mouseClick(page.ClearButton(), Qt::LeftButton);
    // The watcher answers the next file dialog with this path.
    watcher.fileAnswer = path;
    QTest::mouseClick(page.ExportButton(), Qt::LeftButton);
    ASSERT_EQ(watcher.messages.size(), 1);
    EXPECT_TRUE(Shows(watcher.messages[0], "Exporting to file completed.")) << watcher.messages[0].texts.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), Lines(Diagonal()));

    // Another curve in the file; the import reshapes every style from it.
    QVector<QPoint> falling;
    for (int n = 0; n < lut::kPoints; ++n) falling.append(QPoint(n, 320 - n));
    ASSERT_TRUE(WriteFile(path, Lines(falling)));
    QTest::mouseClick(page.ImportButton(), Qt::LeftButton);
    ASSERT_EQ(watcher.messages.size(), 2);
    EXPECT_TRUE(Shows(watcher.messages[1], "Importing from file completed.")) << watcher.messages[1].texts.toStdString();
    EXPECT_EQ(Curve(*page.DrawWidget(), QLUTDrawWidget::kFoldLine), falling);
    // The falling line is straight, so interpolating between its fold control points reproduces
    // every point.
    EXPECT_EQ(Curve(*page.DrawWidget(), QLUTDrawWidget::kFreeLine), falling);

    page.grab().save(QCoreApplication::applicationDirPath() + "/lut_page.png");
    // The line-style box chooses the curve the page exports.
    page.LineStyleCombo()->setCurrentIndex(QLUTDrawWidget::kSmoothLine);
    // Position 1 in the combo is the smooth style.
    EXPECT_EQ(page.DrawWidget()->LineStyle(), int(QLUTDrawWidget::kSmoothLine));
}

TEST_F(LutPage, AMalformedFileShowsTheErrorAndLeavesTheCurve) {
    QTest::mouseClick(page.ClearButton(), Qt::LeftButton);
    const QString path = dir.filePath("long.txt");
    // One pair too many is a format error.
    ASSERT_TRUE(WriteFile(path, Lines(Pairs(lut::kPoints + 1))));
    watcher.fileAnswer = path;
    QTest::mouseClick(page.ImportButton(), Qt::LeftButton);
    ASSERT_EQ(watcher.messages.size(), 1);
    EXPECT_TRUE(Shows(watcher.messages[0], "Failed to import file. Incorrect file format.")) << watcher.messages[0].texts.toStdString();
    EXPECT_EQ(Curve(*page.DrawWidget(), QLUTDrawWidget::kFoldLine), Diagonal());

    // A cancelled dialog or a file that cannot be opened: silence.
    watcher.fileAnswer.clear();
    // With no answer the dialog counts as cancelled, and no box appears.
    QTest::mouseClick(page.ImportButton(), Qt::LeftButton);
    EXPECT_EQ(watcher.messages.size(), 1);
    EXPECT_EQ(Curve(*page.DrawWidget(), QLUTDrawWidget::kFoldLine), Diagonal());
}
