/*
 * Shows the values the open camera embeds in each frame as nine label rows, each with one value
 * child. A 100 ms timer polls the camera and turns its flags and record into texts with
 * FormatValues. OnCameraOpen stores the camera ID, hides the rows whose index the camera's
 * selector feature refuses, and starts the timer. OnCameraClose puts the placeholders back and
 * stops the timer. A language change re-translates only the labels.
 */
#include "QEmbededdedImgInfoWidget.h"
#include "QKitStyle.h"

#include <QEvent>
#include <QHeaderView>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <cmath>
#include <new>

#include "QCameraRef.h"
#include "QFieldLinesDelegate.h"
#include "QTreeWidgetEx.h"

namespace {
// Poll period of the value timer, which gives ten refreshes a second.
constexpr int kIntervalMs = 100;
// The enumeration feature probed and restored by UpdateAllItemsVisiable, with row index k used as
// the entry value.
const char* const kSelector = "FrameSpecInfoSelector";
// Row labels in row order: index k is also flag bit k, case k of FormatValues and selector entry
// k. QT_TRANSLATE_NOOP only marks them, so each use passes them through tr().
const char* const kLabels[QEmbededdedImgInfoWidget::kRowCount] = {
    QT_TRANSLATE_NOOP("QEmbededdedImgInfoWidget", "Timestamp"),
    QT_TRANSLATE_NOOP("QEmbededdedImgInfoWidget", "Gain"),
    QT_TRANSLATE_NOOP("QEmbededdedImgInfoWidget", "Exposure"),
    QT_TRANSLATE_NOOP("QEmbededdedImgInfoWidget", "Brightness"),
    QT_TRANSLATE_NOOP("QEmbededdedImgInfoWidget", "White Balance"),
    QT_TRANSLATE_NOOP("QEmbededdedImgInfoWidget", "Frame Number"),
    QT_TRANSLATE_NOOP("QEmbededdedImgInfoWidget", "Triggering Number"),
    QT_TRANSLATE_NOOP("QEmbededdedImgInfoWidget", "Alarm Input/Output"),
    QT_TRANSLATE_NOOP("QEmbededdedImgInfoWidget", "ROI"),
};

// Six decimals, or "--" for a negative value or NaN (both fail the comparison): 1.5 gives
// "1.500000", -1 gives "--".
QString Fixed6(double value) { return value >= 0 ? QString::number(value, 'f', 6) : QString("--"); }

// The low eight bits, most significant first. Each arg() fills the lowest remaining placeholder,
// so %1 takes bit 7 and %8 takes bit 0. For example, 5 gives "00000101", and bits above bit 7 are
// dropped.
QString Bits(uint32_t value) {
    QString bits("%1%2%3%4%5%6%7%8");
    for (int bit = 7; bit >= 0; --bit) bits = bits.arg((value >> bit) & 1u);
    return bits;
}
}  // namespace

// A failed InitWidget frees what was built and then throws, so no half-built widget is handed out.
QEmbededdedImgInfoWidget::QEmbededdedImgInfoWidget(QWidget* parent) : QWidget(parent) {
    if (!InitWidget()) {
        Release();
        throw std::bad_alloc();
    }
}

QEmbededdedImgInfoWidget::~QEmbededdedImgInfoWidget() { Release(); }

// Each row is a top-level label item with one child value item. expandAll keeps the values in
// view. The timer has no parent and is freed in Release.
bool QEmbededdedImgInfoWidget::InitWidget() {
    m_pTreeInfo = new (std::nothrow) QTreeWidgetEx(this);
    m_pTimerEmbedded = new (std::nothrow) QTimer();
    m_pLayout = new (std::nothrow) QVBoxLayout;
    if (!m_pTreeInfo || !m_pTimerEmbedded || !m_pLayout) return false;
    m_pTreeInfo->setHeaderHidden(true);
    m_pTreeInfo->setColumnCount(1);
    m_pTreeInfo->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pTreeInfo->header()->setStretchLastSection(true);
    m_pTreeInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTreeInfo->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTreeInfo->setFrameShape(QFrame::NoFrame);
    // Values go onto further lines where the dock is narrower than they are.
    if (!new (std::nothrow) QFieldLinesDelegate(m_pTreeInfo)) return false;
    for (int k = 0; k < kRowCount; ++k) {
        m_pRows[k] = new QTreeWidgetItem(m_pTreeInfo, QStringList(tr(kLabels[k])));
        m_pValues[k] = new QTreeWidgetItem(m_pRows[k]);
    }
    m_pTreeInfo->expandAll();
    // Every value starts as its placeholder, before any frame arrives.
    ResetEmbeddedImageInfo();
    m_pTimerEmbedded->setInterval(kIntervalMs);
    // The string-based connect returns false when the slot cannot be matched, which fails the
    // whole setup.
    if (!connect(m_pTimerEmbedded, SIGNAL(timeout()), this, SLOT(OnEmbeddedTimer()))) return false;
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->addSpacing(10);
    m_pLayout->addWidget(m_pTreeInfo);
    setLayout(m_pLayout);
    QKitStyle::FillBackground(this, QColor(218, 226, 230));
    return true;
}

// Deleting the tree deletes all its items, so the item arrays are cleared right after it. The
// timer is stopped before it is freed. The layout is deleted here only while no widget has taken
// it; after setLayout, the widget owns it. This runs both after a failed constructor and from the
// destructor.
void QEmbededdedImgInfoWidget::Release() {
    QKitStyle::DeleteAndClear(m_pTreeInfo);
    for (int k = 0; k < kRowCount; ++k) m_pRows[k] = m_pValues[k] = nullptr;
    if (m_pTimerEmbedded) m_pTimerEmbedded->stop();
    QKitStyle::DeleteAndClear(m_pTimerEmbedded);
    if (m_pLayout && !m_pLayout->parent()) delete m_pLayout;
    m_pLayout = nullptr;
}

// Placeholders keep the field layout of their row, so rows 0, 4, 7 and 8 show "--" per field. Any
// other index, including one out of range, gives a single "--".
QString QEmbededdedImgInfoWidget::EmptyValue(int nRow) {
    switch (nRow) {
    case 0:
        return "Second_count: --  Cycle_count: --  Cycle_offset: --";
    case 4:
        return "R: --  G: --  B: --";
    case 7:
        return "Input: --  Output: --";
    case 8:
        return "OffsetX: -- OffsetY: --  Width: -- Height: --";
    default:
        return "--";
    }
}

// Always returns exactly kRowCount texts in row order, and a clear bit k gives row k's
// placeholder. For example, flags 32 (bit 5 only) gives a real text for Frame Number alone.
QStringList QEmbededdedImgInfoWidget::FormatValues(long lFlags, const _EMBEDDED_IMAGE_INFO_& s) {
    QStringList values;
    for (int k = 0; k < kRowCount; ++k) {
        // Only bits 0 to 8 are ever tested. The cast makes the shift and mask unsigned.
        if (!(static_cast<unsigned long>(lFlags) & (1ul << k))) {
            values << EmptyValue(k);
            continue;
        }
        switch (k) {
        case 0:
            values << QString("Second_count: %1  Cycle_count: %2  Cycle_offset: %3")
                          .arg(s.nTimeStampSecondCount)
                          .arg(s.nTimeStampCycleCount)
                          .arg(s.nTimeStampCycleOffset);
            break;
        case 1:
            values << Fixed6(double(s.fGain));  // NaN compares false, so it shows "--"
            break;
        case 2:
            // The shown exposure is the raw value times its factor, for example 100 × 0.5 gives
            // "50.000000".
            values << Fixed6(double(s.fExposure) * double(s.fExposureFactor));
            break;
        case 3:
            values << QString::number(s.nBrightness);
            break;
        case 4:
            values << QString("R: %1  G: %2  B: %3").arg(s.nWbRed).arg(s.nWbGreen).arg(s.nWbBlue);
            break;
        case 5:
            values << QString::number(s.nFrameNumber);
            break;
        case 6:
            values << QString::number(s.nTriggerCount);
            break;
        case 7: {
            // Read as signed, so an alarm field with its top bit set shows the placeholder for
            // both Input and Output.
            const int32_t input = int32_t(s.nAlarmInput), output = int32_t(s.nAlarmOutput);
            if (input < 0 || output < 0)
                values << EmptyValue(7);
            else
                values << QString("Input: %1  Output: %2").arg(Bits(uint32_t(input)), Bits(uint32_t(output)));
            break;
        }
        case 8:
            values << QString("OffsetX: %1 OffsetY: %2  Width: %3 Height: %4")
                          .arg(s.nRoiOffsetX)
                          .arg(s.nRoiOffsetY)
                          .arg(s.nRoiWidth)
                          .arg(s.nRoiHeight);
            break;
        }
    }
    return values;
}

// The null checks cover a call after Release has cleared the arrays.
void QEmbededdedImgInfoWidget::ResetEmbeddedImageInfo() {
    for (int k = 0; k < kRowCount; ++k)
        if (m_pValues[k]) m_pValues[k]->setText(0, EmptyValue(k));
}

// Returns the selector's current entry. It returns 0 when the camera is gone or the read fails,
// which cannot be told apart from entry 0.
int QEmbededdedImgInfoWidget::GetEmbeddedSlector() {
    QCameraRef camera(m_lCameraID);
    int value = 0;
    if (!camera || !camera->GetEnumerationNodePropertyValue(kSelector, &value, nullptr, 0)) return 0;
    return value;
}

bool QEmbededdedImgInfoWidget::SetEmbeddedSlector(int nValue) {
    QCameraRef camera(m_lCameraID);
    return camera && camera->SetEnumerationNodePropertyValue(kSelector, nValue);
}

// Probes the selector with every row index and hides any row whose entry the camera refuses to
// take. The probe really changes the camera's selector, so the entry read first is written back at
// the end.
void QEmbededdedImgInfoWidget::UpdateAllItemsVisiable() {
    const int saved = GetEmbeddedSlector();
    for (int k = 0; k < kRowCount; ++k) {
        const bool offered = SetEmbeddedSlector(k);
        if (m_pRows[k]) m_pRows[k]->setHidden(!offered);
        if (m_pValues[k]) m_pValues[k]->setHidden(!offered);
    }
    // When the first read failed, this restores entry 0.
    SetEmbeddedSlector(saved);
}

void QEmbededdedImgInfoWidget::OnUpdateAllItems() { UpdateAllItemsVisiable(); }

// With no camera or no connection, the last texts stay on screen; with no frame data, the
// placeholders come back. Flags start at 0, so a row is shown only if the call sets its bit.
void QEmbededdedImgInfoWidget::OnEmbeddedTimer() {
    QCameraRef camera(m_lCameraID);
    if (!camera || !camera->IsConnect()) return;
    if (!camera->IsHaveFrameData()) {
        ResetEmbeddedImageInfo();
        return;
    }
    long flags = 0;
    _EMBEDDED_IMAGE_INFO_ info{};
    camera->GetEmbeddedImageInfo(flags, info);
    const QStringList values = FormatValues(flags, info);
    // Indexing is sound because FormatValues returns one text per row.
    for (int k = 0; k < kRowCount; ++k)
        if (m_pValues[k]) m_pValues[k]->setText(0, values.at(k));
}

// The ID is stored even when it does not resolve, and then nothing else happens. The reference's
// scope ends before the probe, which takes references of its own.
void QEmbededdedImgInfoWidget::OnCameraOpen(long lCameraID) {
    m_lCameraID = lCameraID;
    {
        QCameraRef camera(lCameraID);
        if (!camera) return;
    }
    UpdateAllItemsVisiable();
    // A running timer is left alone, so opening again does not restart its period.
    if (m_pTimerEmbedded && !m_pTimerEmbedded->isActive()) m_pTimerEmbedded->start(kIntervalMs);
}

// The ID is not compared with m_lCameraID: any ID that still resolves resets the rows and stops
// the timer, and the stored ID stays as it was.
void QEmbededdedImgInfoWidget::OnCameraClose(long lCameraID) {
    {
        QCameraRef camera(lCameraID);
        if (!camera) return;
    }
    ResetEmbeddedImageInfo();
    if (m_pTimerEmbedded && m_pTimerEmbedded->isActive()) m_pTimerEmbedded->stop();
}

// Only labels are re-translated. The value texts are built from numbers and left as they are.
void QEmbededdedImgInfoWidget::RefreshWidgetInfo() {
    for (int k = 0; k < kRowCount; ++k)
        if (m_pRows[k]) m_pRows[k]->setText(0, tr(kLabels[k]));
}

// The base handler runs first, and then the labels follow the new language.
void QEmbededdedImgInfoWidget::changeEvent(QEvent* pEvent) {
    QWidget::changeEvent(pEvent);
    if (pEvent && pEvent->type() == QEvent::LanguageChange) RefreshWidgetInfo();
}
