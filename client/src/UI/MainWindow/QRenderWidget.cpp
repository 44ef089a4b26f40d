/*
 * Hosts the live view of one camera: a title strip, a preview surface with an item chooser laid
 * over it, and a status bar. Starting a render arms a 250 ms statistics timer, which pulls rates,
 * packet loss, bandwidth and temperature from the camera into the status bar. It also arms a 1 s
 * timer that marks the pointer as still. Stopping clears the rendering camera id first, so the
 * title and the status bar fall back to the opened camera or to their reset texts. Whether the
 * statistics timer is active decides whether status items may be written at all.
 */
#include "QRenderWidget.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QDesktopWidget>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <new>

#include "QCameraRef.h"
#include "QKitSystem.h"
#include "QPrevStatusBar.h"
#include "QPrevTitleBar.h"
#include "QPreviewWidget.h"
#include "QStatusItemSelectWidget.h"

namespace {
// Period of the statistics timer that drives OnTimerUpdateFrameInfo.
constexpr int kStatisticsMs = 250;
// Period of the timer that counts how long the pointer has stayed in one place.
constexpr int kVisionMs = 1000;
// Display mode under which preview updates stay enabled even while the camera has frame data.
constexpr int kDisplayOff = 10;

// int() truncates toward zero before the clamp, so -0.5 gives 0 and 255.9 gives 255.
int ClampByte(double v) { return std::min(255, std::max(0, int(v))); }
}  // namespace

QRenderWidget::QRenderWidget(QWidget* parent) : QWidget(parent) {
    m_bUbuntu = QKitSystem::IsUbuntu();
    // The stages run in order and stop at the first failure; then the timers are stopped and
    // construction fails with std::bad_alloc.
    if (!InitCtrl() || !InitLayout() || !InitSignals()) {
        Release();
        throw std::bad_alloc();
    }
    // With no camera yet (id -1) this leaves the status bar in its reset texts.
    UpdateStatusBar(false);
}

QRenderWidget::~QRenderWidget() { Release(); }

bool QRenderWidget::InitCtrl() {
    m_pStatTimer = new QTimer(this);
    m_pPointerTimer = new QTimer(this);
    m_pVisionTimer = new QTimer(this);
    m_pPreview = new QPreviewWidget(this);
    m_pStatusBar = new QPrevStatusBar(this);
    m_pTitleBar = new QPrevTitleBar(this);
    // Created without a parent; adding it to the grid that ends up in this widget's layout makes
    // this widget its parent.
    m_pChooser = new QStatusItemSelectWidget(nullptr);
    m_pChooser->setFixedSize(172, 500);
    m_pTitleBar->setFixedHeight(30);
    return true;
}

bool QRenderWidget::InitLayout() {
    m_pGrid = new QGridLayout();
    m_pGrid->setContentsMargins(0, 0, 0, 0);
    m_pGrid->addWidget(m_pPreview, 0, 0);
    // Shares the preview's cell, pinned bottom-left, so it lies over the picture instead of taking
    // room; it stays hidden until its button toggles it.
    m_pGrid->addWidget(m_pChooser, 0, 0, Qt::AlignBottom | Qt::AlignLeft);
    m_pChooser->hide();
    m_pLayout = new QVBoxLayout(this);
    m_pLayout->setSpacing(0);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->addWidget(m_pTitleBar);
    m_pLayout->addLayout(m_pGrid, 1);  // the status bar keeps the rows its items take
    m_pLayout->addWidget(m_pStatusBar);
    return true;
}

bool QRenderWidget::InitSignals() {
    // The connects are chained with &&, so the first one that fails skips the rest and fails
    // construction.
    return connect(m_pPreview, SIGNAL(SigMousePos(QPoint)), this, SLOT(OnPreviewWidgetMouseMove(QPoint))) &&
           connect(m_pPreview, SIGNAL(SigRenderFullScreen(bool)), this, SLOT(OnPreviewWidgetFullScreen(bool))) &&
           connect(m_pPreview, SIGNAL(SigZoomInfo(QString)), this, SLOT(OnPreviewWidgetZoomInfo(QString))) &&
           connect(m_pPreview, SIGNAL(SigFrameSizeChanged(int, int)), this, SLOT(OnFrameSizeChanged(int, int))) &&
           connect(m_pPreview, SIGNAL(SigUpdateVideoDisplay()), this, SLOT(OnUpdateDisplayRect())) &&
           connect(m_pStatTimer, SIGNAL(timeout()), this, SLOT(OnTimerUpdateFrameInfo())) &&
           connect(m_pPointerTimer, SIGNAL(timeout()), this, SLOT(OnTimerUpdateMousePos())) &&
           connect(m_pStatusBar, SIGNAL(SigSubViewBtnPressed(int)), this, SLOT(OnSubViewBtnPressed(int))) &&
           connect(m_pStatusBar, SIGNAL(SigItemSelectBtnPressed(int)), this, SLOT(OnItemSelectBtnPressed(int))) &&
           connect(m_pChooser, SIGNAL(SigItemToggled(int, bool)), m_pStatusBar,
                   SLOT(OnItemSelectWidgetToggled(int, bool))) &&
           connect(m_pPreview, SIGNAL(SigZoomState(bool, bool)), this, SLOT(OnZoomStateChanged(bool, bool))) &&
           connect(m_pVisionTimer, SIGNAL(timeout()), this, SLOT(OnTimerVision()));
}

// Only the timers are stopped, so no tick arrives during teardown; the widgets and timers are
// children of this widget.
void QRenderWidget::Release() {
    for (QTimer* t : {m_pStatTimer, m_pPointerTimer, m_pVisionTimer})
        if (t) t->stop();
}

// ---- camera, render start and stop ----

void QRenderWidget::OnCameraOpen(long lCameraID) {
    // Kept apart from m_lCameraID so the title can name an open camera that is not rendering.
    m_lOpenCameraID = lCameraID;
    if (m_pPreview) m_pPreview->OnCameraOpen(lCameraID);
    OnUpdatePreTitle();
}

void QRenderWidget::OnStartRender(bool bStartPreview, long lCameraID) {
    // A null m_pVisionTimer means initialisation did not complete.
    if (!m_pVisionTimer) return;
    m_lCameraID = lCameraID;
    // A negative id still clears the rendering camera before returning.
    if (lCameraID < 0) return;
    OnUpdatePreTitle();
    QCameraRef camera(lCameraID);
    if (!camera) return;
    // Read before the statistics start, because ApplyNetStatistics divides received bytes by it to
    // count packets.
    m_nPacketSize = camera->GetCameraPacketSize();
    if (bStartPreview) {
        m_pPreview->OnStartRender(lCameraID);
        // Zeroed so the first tick measures loss from the start of this run, not from the last
        // one.
        m_nPrevLostPackets = 0;
        m_llPrevPacketCount = 0;
        m_pStatTimer->start(kStatisticsMs);
        UpdateStatusBar(true);
    }
    // Display updates start off and each statistics tick switches them by display mode and frame
    // data; the vision timer runs even without a preview.
    m_pPreview->SetDisplayUpdatesEnabled(false);
    m_pVisionTimer->start(kVisionMs);
}

void QRenderWidget::OnStopRender() {
    // Cleared first, so the steps below find no rendering camera and the title falls back to the
    // opened camera.
    m_lCameraID = -1;
    if (m_pPreview) {
        m_pPreview->OnStopRender();
        m_pPreview->SetDisplayUpdatesEnabled(true);
        m_pPreview->update();
    }
    OnStopAcquisition();
    OnUpdatePreTitle();  // empty once the camera is closed
    if (m_bSubView) OnCloseSubView();
}

void QRenderWidget::OnStopAcquisition() {
    // Stopping this timer is what IsStreamShown reads, so the pointer, zoom and size items stop
    // being written.
    if (m_pStatTimer) m_pStatTimer->stop();
    UpdateStatusBar(false);
    if (m_bChooserShown && m_pChooser) {
        m_pChooser->hide();
        m_bChooserShown = false;
    }
}

void QRenderWidget::OnUpdatePreTitle() {
    if (!m_pTitleBar) return;
    // A connected camera is named whether or not it renders.
    QCameraRef camera(m_lCameraID >= 0 ? m_lCameraID : m_lOpenCameraID);
    m_pTitleBar->SetPrevTitle(camera && camera->IsConnect() ? camera.Name(true) : QString());
}

void QRenderWidget::UpdateStatusBar(bool bOn) {
    if (!m_pStatusBar) return;
    m_pStatusBar->UpdateStatsBar(bOn);
    QCameraRef camera(m_lCameraID);
    if (camera) {
        // A scan type of 1 sets the line-camera flag on both the chooser and the status bar.
        const bool line = camera->GetCamScanType() == 1;
        if (m_pChooser) m_pChooser->SetLineCamera(line);
        m_pStatusBar->SetLineCamera(line);
    }
    // At a start too: the camera starts grabbing only after this, so what it would tell now is
    // the last run's. The statistics ticks fill the items from the running camera.
    m_pStatusBar->ResetStatusBarInfo();
}

void QRenderWidget::OnSetRecord(bool bRecording, bool bOn) {
    if (m_pTitleBar) m_pTitleBar->SetRecordState(bRecording, bOn);
}

// ---- statistics ----

void QRenderWidget::ApplyNetStatistics(const _LM_MATCH_INFO_NET_DETECT_* pInfo) {
    if (!m_pStatusBar) return;
    QString errors = tr("Error: --");
    QString lost = tr("LostPacket: --");
    if (pInfo) {
        const uint32_t e = pInfo->nLostFrameCount;
        // Counts up to 99 show as 0: 50 lost frames read "Error: 0" and 150 read "Error: 150".
        // Lost packets below follow the same rule.
        errors = tr("Error: %1").arg(e > 99 ? e : 0);
        // With no known packet size the count is 0.
        const int64_t p64 = m_nPacketSize > 0 ? pInfo->nReceiveDataSize / m_nPacketSize : 0;
        // The packet count is cut to 32 bits, as the lost count is when it is stored.
        const int64_t p = int32_t(p64);
        const int64_t l = pInfo->nLostPacketCount;
        // Both previous values are stored only after the check, so each tick judges the change
        // since the tick before.
        if (IsPacketLossSerious(l, m_nPrevLostPackets, p, m_llPrevPacketCount)) emit SigLostPacketSerious();
        m_nPrevLostPackets = int32_t(l);
        m_llPrevPacketCount = p;
        lost = tr("LostPacket: %1").arg(l > 99 ? l : 0);
    }
    m_pStatusBar->SetLostFrameNum(errors);
    m_pStatusBar->SetLostPacketNum(lost);
}

// Equal packet counts return false before the division, so nothing is divided by zero. Example:
// lost 100→160 over packets 1000→1600 is 60/600 with 160 over 100, so true; 90 lost of 90 packets
// is false, because the total is not over 100.
bool QRenderWidget::IsPacketLossSerious(int64_t llLost, int64_t llLostBefore, int64_t llPackets,
                                        int64_t llPacketsBefore) {
    // A float quotient against the double 0.1: exactly a tenth (60 of 600) already counts as more.
    return llPackets != llPacketsBefore && float(llLost - llLostBefore) / float(llPackets - llPacketsBefore) > 0.1 &&
           llLost > 100;
}

QString QRenderWidget::DisplayRateText(float fDisplay, float fAcquisition, int nConfig, bool bDisplayOn) {
    // x is the smaller of the display and acquisition rates, and y the smaller of x and the
    // configured rate: display 30.5, acquisition 25 and configured 20 give "DisplayRate:20.00fps".
    const float x = double(fDisplay - fAcquisition) <= 1e-7 ? fDisplay : fAcquisition;
    const float y = double(x - float(nConfig)) <= 1e-7 ? x : float(nConfig);
    // A negative result, or a camera that is not displaying, shows "--".
    if (y < 0 || !bDisplayOn) return tr("DisplayRate: --fps");
    return tr("DisplayRate:") + QString::number(y, 'f', 2) + "fps";
}

void QRenderWidget::OnTimerUpdateFrameInfo() {
    QCameraRef camera(m_lCameraID);
    if (!camera || !m_pStatusBar) return;
    _LM_MATCH_INFO_NET_DETECT_ info = {};
    // A return of 0 means the record was read; otherwise null makes both loss items read "--".
    ApplyNetStatistics(camera->GetMatchInfoNetDetect(info) == 0 ? &info : nullptr);
    m_pStatusBar->SetRecvFrameNum(camera->GetRecvFrameNum());
    // Preview repainting is off while the camera delivers frame data under any display mode other
    // than kDisplayOff.
    m_pPreview->SetDisplayUpdatesEnabled(!(m_nDisplayMode != kDisplayOff && camera->IsHaveFrameData()));
    int lineRate = 0;
    // The line rate is asked for only when the chooser's item 0 is checked, and written only when
    // the query succeeds.
    if (IsStatusItemChecked(0) && camera->GetActualLineRate(lineRate))
        m_pStatusBar->SetLineRate(tr("LineRate: ") + QString::number(lineRate) + "Hz");
    const float f = camera->GetActualFrameRate();
    // A negative rate shows "--".
    m_pStatusBar->SetFrameRate(f < 0 ? tr("AcquisitionRate: --fps")
                                     : tr("AcquisitionRate:") + QString::number(f, 'f', 2) + "fps");
    const float b = camera->GetActualBandWidth();
    // A camera whose pixel size is known neither by itself nor by its format has no bandwidth.
    m_pStatusBar->SetBandWidth(b < 0 ? tr("BW: --") : tr("BW:") + QString::number(b, 'f', 1) + "Mbps");
    m_pStatusBar->SetDisplayRate(
        DisplayRateText(camera->GetActualDisplayRate(), f, camera->GetConfigRate(), camera->IsDisplay()));
    float temperature = 0;
    m_pStatusBar->SetTemperatureInfo(tr("Temperature: ") + (camera->GetFloatNodePropertyValue("DeviceTemperature", &temperature)
                                                                ? QString::number(temperature, 'f', 1)
                                                                : QString("--")));
    m_pPreview->GenerateZoomInfo();
}

void QRenderWidget::OnFrameSizeChanged(int nWidth, int nHeight) {
    // The size is stored even when it is not shown.
    m_nFrameWidth = nWidth;
    m_nFrameHeight = nHeight;
    // (A size the display thread reported just before a stop arrives after it.)
    if (m_pStatusBar && IsStreamShown()) m_pStatusBar->SetImageSize(QString("%1 * %2").arg(nWidth).arg(nHeight));
}

void QRenderWidget::OnUpdateDisplayRect() {
    QCameraRef camera(m_lCameraID);
    if (!camera || !m_pPreview) return;
    tagKVRectF src, dst;
    m_pPreview->GetDisplayRect(src, dst);
    // dst is filled but not passed on: the camera gets the preview's source rectangle with whole
    // as the target.
    tagKVRectF whole = {0, 1, 0, 1};
    camera->SetDisplayRect(&src, &whole);
}

// ---- pointer readout ----

void QRenderWidget::GetScreenPixel(int& r, int& g, int& b) {
    // While the pointer is still, the last grabbed pixel is reused instead of grabbing the screen
    // on each move.
    if (!m_bStill) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QPoint p = QCursor::pos();
            // Grabs the single screen pixel under the cursor, so the readout is the colour as
            // shown on screen, not the raw frame value.
            m_pixGrabbed = screen->grabWindow(QApplication::desktop()->winId(), p.x(), p.y(), 1, 1);
        }
    }
    // With nothing grabbed yet, r, g and b keep the caller's values.
    if (!m_pixGrabbed.isNull()) {
        const QColor c = m_pixGrabbed.toImage().pixelColor(0, 0);
        r = c.red();
        g = c.green();
        b = c.blue();
    }
}

// The statistics timer runs from a preview start until a stop, so its state doubles as the live
// flag.
bool QRenderWidget::IsStreamShown() const { return m_pStatTimer && m_pStatTimer->isActive(); }

void QRenderWidget::OnPreviewWidgetMouseMove(QPoint pt) {
    // The readout is part of a running stream's status bar; a stopped one holds its reset texts.
    if (!IsStreamShown()) return;
    QCameraRef camera(m_lCameraID);
    if (!camera || !m_pStatusBar || !m_pPreview) return;
    int x = 0, y = 0;
    if (m_pPreview->GetPtLocateInRawVideo(pt, x, y)) {
        m_pStatusBar->SetLocate(tr("Locate: %1, %2").arg(x).arg(y));
    } else {
        m_pStatusBar->SetLocate(tr("Locate: --, --"));
        // A point outside the video counts as (0, 0) for the stillness check.
        x = y = 0;
    }
    m_ptCurrent = QPoint(x, y);
    // Any change of position ends stillness, so the next read grabs the screen again.
    if (m_ptCurrent != m_ptLast) {
        m_ptLast = m_ptCurrent;
        m_bStill = false;
    }
    int r = 0, g = 0, b = 0;
    GetScreenPixel(r, g, b);
    m_pStatusBar->SetRGBInfo(r, g, b);
    // BT.601 luma and colour differences, offset by 128 and clamped to 0..255: white (255, 255,
    // 255) gives Y 255, U 128, V 128.
    m_pStatusBar->SetYUVInfo(ClampByte(0.299 * r + 0.587 * g + 0.114 * b),
                             ClampByte(-0.147 * r - 0.289 * g + 0.436 * b + 128),
                             ClampByte(0.615 * r - 0.515 * g - 0.100 * b + 128));
}

void QRenderWidget::OnTimerVision() {
    // The counter grows only on ticks where the point has not changed; once it passes 4, screen
    // grabs stop until the pointer moves.
    if (m_ptCurrent == m_ptLast && ++m_nVisionCount > 4) m_bStill = true;
}

void QRenderWidget::OnTimerUpdateMousePos() {}

// ---- full screen, rotation, zoom ----

void QRenderWidget::SetPlayHwnd() {
    // Gives the camera the preview's display window as its render target; nothing happens without
    // a rendering camera.
    if (m_lCameraID < 0 || !m_pPreview) return;
    QCameraRef camera(m_lCameraID);
    if (camera) camera->SetPlayWnd(m_pPreview->GetDisplayWnd());
}

void QRenderWidget::OnPreviewWidgetFullScreen(bool bFullScreen) {
    if (!m_pPreview || !m_pTitleBar || !m_pStatusBar || !m_pPointerTimer) return;
    if (bFullScreen) {
        // The widget becomes a frameless top-level window that covers the desktop; on Ubuntu its
        // current flags are kept and added to.
        setGeometry(QApplication::desktop()->frameGeometry());
        const Qt::WindowFlags full = Qt::Window | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;
        Qt::WindowFlags flags = m_bUbuntu ? windowFlags() | full : full;
        flags &= ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
        setWindowFlags(flags);
        // Changing window flags can give the widget a new native window, so the render target is
        // passed again before showing.
        SetPlayHwnd();
        showMaximized();
    } else {
        // Lets the render library finish its pass on the old window first; a timer, not a spin.
        QTimer::singleShot(200, this, [this] {
            // Runs 200 ms later and is tied to this widget, so it is dropped if the widget is
            // destroyed first; as a sub-window the widget again needs the render target passed.
            setWindowFlags(Qt::SubWindow);
            SetPlayHwnd();
            showNormal();
            if (m_pPointerTimer) m_pPointerTimer->stop();
        });
    }
}

void QRenderWidget::keyPressEvent(QKeyEvent* event) {
    // Only a top-level widget, which is the full-screen state, leaves full screen on Escape; the
    // key still reaches the base class.
    if (event->key() == Qt::Key_Escape && isWindow()) OnPreviewWidgetFullScreen(false);
    QWidget::keyPressEvent(event);
}

void QRenderWidget::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void QRenderWidget::RotateLeft() {
    QCameraRef camera(m_lCameraID);
    if (!camera) return;
    // The view is fitted before the rotation and again after the preview adapts to it, so the new
    // orientation starts fully in view.
    OnCloseSubView();
    DisplayZoomToFit();
    camera->RotateLeft();
    m_pPreview->OnDisplayZoomToFitByRotate();
    DisplayZoomToFit();
}

void QRenderWidget::RotateRight() {
    QCameraRef camera(m_lCameraID);
    if (!camera) return;
    // Same order as RotateLeft.
    OnCloseSubView();
    DisplayZoomToFit();
    camera->RotateRight();
    m_pPreview->OnDisplayZoomToFitByRotate();
    DisplayZoomToFit();
}

void QRenderWidget::DisplayZoomIn() {
    if (m_pPreview) m_pPreview->OnDisplayZoomIn();
}
void QRenderWidget::DisplayZoomOut() {
    if (m_pPreview) m_pPreview->OnDisplayZoomOut();
}
void QRenderWidget::DisplayZoomToFit() {
    if (m_pPreview) m_pPreview->OnDisplayZoomToFit(true);
}
void QRenderWidget::DisplayResume() {
    if (m_pPreview) m_pPreview->OnDisplayResume();
}
void QRenderWidget::OnCloseSubView() {}

// False when there is no chooser.
bool QRenderWidget::IsStatusItemChecked(int nIndex) { return m_pChooser && m_pChooser->IsItemChecked(nIndex); }

void QRenderWidget::GetDisplayRectVideo(tagKVRectF& src) {
    tagKVRectF dst;
    if (m_pPreview) m_pPreview->GetDisplayRect(src, dst);
}

void QRenderWidget::UpdatePrevWidgetRectVideoShow(tagKVRectF* pSrc) {
    if (m_pPreview) m_pPreview->UpdateRectVideoShow(pSrc);
}

void QRenderWidget::SetZoomActionBySubPrev(int nDirection, QPointF pt) {
    if (m_pPreview) m_pPreview->SetZoomActionBySubPrev(nDirection, pt);
}

void QRenderWidget::OnPreviewWidgetZoomInfo(QString strInfo) {
    if (m_pStatusBar && IsStreamShown()) m_pStatusBar->SetZoomInfo(strInfo);
}

// Only toggles the flag that OnStopRender reads.
void QRenderWidget::OnSubViewBtnPressed(int) { m_bSubView = !m_bSubView; }

void QRenderWidget::OnItemSelectBtnPressed(int) {
    if (!m_pChooser) return;
    if (m_bChooserShown) {
        m_pChooser->hide();
        m_bChooserShown = false;
    } else {
        // Check states are refreshed before showing, and raise() puts the chooser above the
        // preview it shares a cell with.
        m_pChooser->UpdateCheckState();
        m_pChooser->show();
        m_pChooser->raise();
        m_bChooserShown = true;
    }
}

void QRenderWidget::OnZoomStateChanged(bool bZoomIn, bool bZoomOut) { emit SigZoomState(bZoomIn, bZoomOut); }

void QRenderWidget::OnDispalyModeChanged(int nMode) {
    QCameraRef camera(m_lCameraID);
    // Ignored unless the camera is shooting. Otherwise updates are enabled when the mode is
    // kDisplayOff or no frame data has arrived, the same rule as the statistics tick.
    if (!camera || !camera->IsShotting()) return;
    m_nDisplayMode = nMode;
    if (m_pPreview) m_pPreview->SetDisplayUpdatesEnabled(nMode == kDisplayOff || !camera->IsHaveFrameData());
}

void QRenderWidget::RefreshWidgetInfo() {
    // A running stream's items are written again at once rather than at the next tick (the status
    // bar renews the items that hold their reset text).
    if (IsStreamShown() && m_pStatusBar) OnTimerUpdateFrameInfo();
    // Redraws the pointer readout; that call returns at once when no stream is shown.
    OnPreviewWidgetMouseMove(QPoint(0, 0));
}

void QRenderWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Rewrites the status texts so they show in the new language.
    if (event->type() == QEvent::LanguageChange) RefreshWidgetInfo();
}
