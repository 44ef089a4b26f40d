/*
 * Shows the camera's frames in a child render window and maps zoom, fit, actual size, pan and
 * region selection onto normalised rectangles. m_rcSrc is the part of the frame that is shown, as
 * fractions from 0 to 1, and m_rcDst is where it lies in the preview. The render window is resized
 * to m_rcDst, and OnSetDisplayRect sends m_rcSrc to the camera. The zoom step indexes a table of
 * factors; m_nZoomedWidth and m_nZoomedHeight give the frame's size at that factor and are used to
 * turn mouse positions into frame pixels. Frame-size callbacks from the camera are applied on the
 * GUI thread, and while nothing is rendering the render window paints an idle picture.
 */
#include "QPreviewWidget.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <new>

#include "QCameraRef.h"

namespace {
// The lowest and highest zoom factors; SetZoomInfoByRate clamps a rate to the first or last step
// beyond them.
constexpr float kMinFactor = 0.08f;
constexpr float kMaxFactor = 16.0f;
// A drag must move more than this many pixels on one axis before the view pans.
constexpr int kPanThreshold = 19;
// The idle picture is drawn at this size when the window is big enough, and scaled down otherwise.
constexpr int kBackgroundWidth = 979;
constexpr int kBackgroundHeight = 721;
constexpr double kBackgroundAspect = 1.3578364;

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// Moves a range into 0..1 keeping its extent where it can.
void KeepInside(float& start, float& end) {
    // Shifts the whole range instead of cutting it, for example -0.2..0.3 becomes 0..0.5 and
    // 0.8..1.3 becomes 0.5..1.0. A range wider than 1 still ends up extending past one edge.
    if (start < 0) {
        end = end - start;
        start = 0;
    }
    if (end > 1) {
        start = start + 1 - end;
        end = 1;
    }
}
// The source range on one axis after a zoom: the frame fraction f stays under the anchor pixel
// where the zoomed frame is larger than the preview, moved back inside the frame at its edges.
void ZoomRange(float f, float anchor, int preview, int zoomed, float& start, float& end) {
    // When the zoomed frame fits in the preview, the whole frame is shown on that axis.
    if (zoomed <= preview) {
        start = 0;
        end = 1;
        return;
    }
    // Example: f 0.5, anchor 400, preview 800, zoomed 1600 gives 0.25..0.75. With f 0.1 the range
    // is -0.15..0.35, which KeepInside shifts to 0..0.5.
    start = f - anchor / float(zoomed);
    end = f + (float(preview) - anchor) / float(zoomed);
    KeepInside(start, end);
    start = Clamp01(start);
    end = Clamp01(end);
}
}  // namespace

// Camera callback: pUser is the widget registered in OnStartRender, and a null pointer is ignored.
void FrameSizeChanged(int nWidth, int nHeight, void* pUser) {
    if (pUser) static_cast<QPreviewWidget*>(pUser)->SetRawVideoSize(nWidth, nHeight);
}

void RenderDrawCallBack(void*, void*) {}

// Builds the factor table once. Steps 0 to 3 hold 0.08 to 0.3, steps 4 to 16 go up in 0.05 from
// 0.35 to 0.95, step 17 is 1.0, and later steps go up in 0.5 from 1.5. For example, step 10 is
// 0.65 and step 20 is 2.5.
float QPreviewWidget::ZoomFactor(int nStep) {
    struct Table {
        float v[kZoomSteps];
    };
    static const Table table = [] {
        Table t{};
        t.v[0] = 0.08f;
        t.v[1] = 0.13f;
        t.v[2] = 0.2f;
        t.v[3] = 0.3f;
        for (int i = 4; i <= 16; ++i) t.v[i] = float(35 + 5 * (i - 4)) / 100.0f;
        t.v[17] = 1.0f;
        for (int i = 18; i < kZoomSteps; ++i) t.v[i] = 1.5f + 0.5f * float(i - 18);
        return t;
    }();
    // A step outside the table is clamped to its first or last entry.
    return table.v[std::min(kZoomSteps - 1, std::max(0, nStep))];
}

QPreviewWidget::QPreviewWidget(QWidget* parent) : QWidget(parent) {
    // Any failed init step ends construction with std::bad_alloc.
    if (!InitCtrls() || !InitSignals() || !InitLayout()) throw std::bad_alloc();
    // The timer polls the cursor every 200 ms so the mouse position can be reported; see
    // OnTimerUpdatePixelInfo.
    m_pPixelTimer->start(200);
    setAttribute(Qt::WA_MouseTracking);
    setFocusPolicy(Qt::StrongFocus);
    m_imgBackground.load(":/Lumo/Resources/backgroundImage.png");
}

QPreviewWidget::~QPreviewWidget() {
    if (m_pPixelTimer) m_pPixelTimer->stop();
    // The timer has no parent, so it has to be deleted here.
    delete m_pPixelTimer;
}

bool QPreviewWidget::InitCtrls() {
    m_pPixelTimer = new QTimer();
    m_pRenderWnd = new QWidget(this, Qt::FramelessWindowHint);
    // Mouse events pass through the render window to this widget, which handles pan, zoom and
    // selection.
    m_pRenderWnd->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pRenderWnd->installEventFilter(this);  // it shows the idle picture while no frame is drawn
    m_pLayout = new QHBoxLayout();
    return true;
}

bool QPreviewWidget::InitSignals() {
    // These are same-thread connections, so a resize or SigSetDisplayRect runs its slot at once,
    // before emit returns.
    return connect(this, SIGNAL(SigResizeEvent()), this, SLOT(OnTimerUpdateShowVideo())) &&
           connect(m_pPixelTimer, SIGNAL(timeout()), this, SLOT(OnTimerUpdatePixelInfo())) &&
           connect(this, SIGNAL(SigSetDisplayRect()), this, SLOT(OnSetDisplayRect()));
}

bool QPreviewWidget::InitLayout() {
    // The render window covers the preview until a view of frames sizes it: squeezed between
    // stretches it would be a sliver once it has a native window (a camera is open).
    m_pLayout->setSpacing(0);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->addWidget(m_pRenderWnd);
    setLayout(m_pLayout);
    return true;
}

// ---- coordinates ----

QPointF QPreviewWidget::GetPointInWnd(QPoint pt) const {
    // Converts a widget pixel into a fraction of the widget, from 0 to 1 on each axis.
    return QPointF(float(pt.x()) / float(width()), float(pt.y()) / float(height()));
}

QPointF QPreviewWidget::GetPointInVideo(QPointF pt) const {
    const int W = width(), H = height();
    // Turns the widget fraction into a pixel offset inside the displayed video, clamped to the
    // widget's size.
    const int px = std::min(W, std::max(0, int((float(pt.x()) - m_rcDst.fLeft) * W)));
    const int py = std::min(H, std::max(0, int((float(pt.y()) - m_rcDst.fTop) * H)));
    // Adds that offset, as a fraction of the zoomed frame, to the start of the source range; with
    // no zoomed size the start is returned as is.
    const float fx = m_nZoomedWidth ? m_rcSrc.fLeft + float(px) / float(m_nZoomedWidth) : m_rcSrc.fLeft;
    const float fy = m_nZoomedHeight ? m_rcSrc.fTop + float(py) / float(m_nZoomedHeight) : m_rcSrc.fTop;
    return QPointF(fx, fy);
}

bool QPreviewWidget::GetPtLocateInVideo(QPoint pt, int& x, int& y) {
    const QPointF f = GetPointInWnd(pt);
    const float u = float(f.x()), v = float(f.y());
    // Fails for points outside the displayed rectangle; otherwise the result is in pixels of the
    // zoomed frame, counted from its top-left corner.
    if (u < m_rcDst.fLeft || u > m_rcDst.fRight || v < m_rcDst.fTop || v > m_rcDst.fBottom) return false;
    x = int(double(u - m_rcDst.fLeft) * width() + double(m_nZoomedWidth) * m_rcSrc.fLeft);
    y = int(double(v - m_rcDst.fTop) * height() + double(m_nZoomedHeight) * m_rcSrc.fTop);
    return true;
}

bool QPreviewWidget::GetPtLocateInRawVideo(QPoint pt, int& x, int& y) {
    if (!m_nZoomedWidth || !m_nZoomedHeight || !GetPtLocateInVideo(pt, x, y)) return false;
    // Scales zoomed pixels to frame pixels, for example x 100 with zoomed width 960 and frame
    // width 1920 gives 200.
    x = int(float(x) / float(m_nZoomedWidth) * float(m_nFrameWidth));
    y = int(float(y) / float(m_nZoomedHeight) * float(m_nFrameHeight));
    return true;
}

void QPreviewWidget::GetDisplayRect(tagKVRectF& src, tagKVRectF& dst) const {
    src = m_rcSrc;
    dst = m_rcDst;
}

// ---- fit, zoom and actual size ----

void QPreviewWidget::FitDisplayRect(int nWidth, int nHeight) {
    const int W = width(), H = height();
    // Example: a 1920x1080 frame in an 800x600 preview gives h 450, which fits in 600. So w is
    // 800, top is 75, and m_rcDst runs from 0.125 to 0.875 vertically. Callers make sure nWidth
    // and nHeight are positive.
    int h = nHeight * W / nWidth;
    int w, top, left;
    if (H < h) {
        w = nWidth * H / nHeight;
        h = H;
        top = 0;
        left = std::abs(W - w) / 2;
    } else {
        w = W;
        top = std::abs(H - h) / 2;
        left = 0;
    }
    m_rcDst.fLeft = Clamp01(float(left) / float(W));
    m_rcDst.fRight = Clamp01(float(w) / float(W) + float(left) / float(W));
    m_rcDst.fTop = Clamp01(float(top) / float(H));
    m_rcDst.fBottom = Clamp01(float(h) / float(H) + float(top) / float(H));
}

void QPreviewWidget::OnDisplayZoomToFit(bool bApply) {
    if (m_nFrameWidth <= 0 || m_nFrameHeight <= 0 || width() <= 0 || height() <= 0) return;
    m_rcDst = {0, 0, 0, 0};
    m_rcSrc = {0, 1, 0, 1};
    FitDisplayRect(m_nFrameWidth, m_nFrameHeight);
    // Because the connection is direct, the new rectangles are applied before the zoomed size
    // below is recomputed.
    if (bApply) emit SigSetDisplayRect();
    // The zoomed size is the fitted rectangle's size in widget pixels, rounded up.
    m_nZoomedWidth = int(std::ceil((m_rcDst.fRight - m_rcDst.fLeft) * float(width())));
    m_nZoomedHeight = int(std::ceil((m_rcDst.fBottom - m_rcDst.fTop) * float(height())));
    SetZoomInfoByRate(float(m_nZoomedWidth) / float(m_nFrameWidth));
    GenerateZoomInfo();
    // Fit mode makes later resizes refit the whole frame; see OnTimerUpdateShowVideo.
    m_bFitMode = true;
    emit SigZoomState(true, false);
}

void QPreviewWidget::SetZoomInfoByRate(float fRate) {
    if (fRate < kMinFactor) {
        m_nZoomStep = 0;
        return;
    }
    if (fRate >= kMaxFactor) {
        m_nZoomStep = kZoomSteps - 1;
        return;
    }
    // Picks the largest step whose factor does not exceed the rate, for example 0.52 gives step 7
    // (0.50).
    int step = 0;
    for (int i = 0; i < kZoomSteps; ++i)
        if (ZoomFactor(i) <= fRate) step = i;
    m_nZoomStep = step;
}

void QPreviewWidget::GenerateZoomInfo() {
    if (!m_nZoomedWidth || !m_nZoomedHeight || !m_nFrameWidth) return;
    // The percentage is rounded to the nearest whole number, for example 960 of 1920 gives "Zoom:
    // 50%".
    const int percent = int(float(m_nZoomedWidth) / float(m_nFrameWidth) * 100 + 0.5);
    emit SigZoomInfo(tr("Zoom: %1%").arg(percent));
}

void QPreviewWidget::ZoomIn(QPointF pt) {
    ++m_nZoomStep;
    // The first flag says whether another zoom-in step is left; it is computed before the step is
    // clamped to the last entry.
    emit SigZoomState(m_nZoomStep <= kZoomSteps - 2, true);
    if (m_nZoomStep > kZoomSteps - 1) m_nZoomStep = kZoomSteps - 1;
    GenerateDisplayRect(pt);
}

void QPreviewWidget::ZoomOut(QPointF pt) {
    const float factor = ZoomFactor(m_nZoomStep);
    // If the frame already fits at the current factor, the step stays as it is and only the zoom
    // state is signalled.
    if (int(float(m_nFrameWidth) * factor) <= width() && int(float(m_nFrameHeight) * factor) <= height()) {
        emit SigZoomState(true, false);
        return;
    }
    --m_nZoomStep;
    emit SigZoomState(true, m_nZoomStep > 0);
    if (m_nZoomStep < 0) m_nZoomStep = 0;
    GenerateDisplayRect(pt);
}

void QPreviewWidget::SwapRanges(tagKVRectF& r) {
    // Swaps the horizontal and vertical ranges, used for rotations that exchange the frame's axes.
    std::swap(r.fTop, r.fLeft);
    std::swap(r.fBottom, r.fRight);
}

void QPreviewWidget::GenerateDisplayRect(QPointF pt) {
    QCameraRef camera(m_lCameraID);
    if (!camera) return;
    const bool turned = camera->IsNeedReverseXYAfterRotate();
    // Swaps into display orientation so the anchor is read correctly, then swaps back once the new
    // ranges are set.
    if (turned) SwapRanges(m_rcSrc);
    const QPointF f = GetPointInVideo(pt);
    const float fx = float(f.x()), fy = float(f.y());
    const int W = width(), H = height();
    const float factor = ZoomFactor(m_nZoomStep);
    m_nZoomedWidth = int(std::ceil(float(m_nFrameWidth) * factor));
    m_nZoomedHeight = int(std::ceil(float(m_nFrameHeight) * factor));
    // A zoom small enough to fit falls back to fit, but the chosen step is put back afterwards.
    if (m_nZoomedWidth <= W && m_nZoomedHeight <= H) {
        const int step = m_nZoomStep;
        OnDisplayZoomToFit(false);
        m_nZoomStep = step;
        return;
    }
    m_rcSrc = {0, 0, 0, 0};
    m_rcDst = {0, 0, 0, 0};
    ZoomRange(fx, float(m_ptAnchor.x()), W, m_nZoomedWidth, m_rcSrc.fLeft, m_rcSrc.fRight);
    ZoomRange(fy, float(m_ptAnchor.y()), H, m_nZoomedHeight, m_rcSrc.fTop, m_rcSrc.fBottom);
    if (turned) SwapRanges(m_rcSrc);
    // On each axis where the zoomed frame overflows, the destination is full; on the other axis it
    // is centred. For example, zoomed height 450 in 600 gives 0.125..0.875.
    if (m_nZoomedWidth > W && m_nZoomedHeight > H) {
        m_rcDst = {0, 1, 0, 1};
    } else if (m_nZoomedWidth > W) {
        m_rcDst.fLeft = 0;
        m_rcDst.fRight = 1;
        m_rcDst.fTop = Clamp01((1 - float(m_nZoomedHeight) / float(H)) * 0.5f);
        m_rcDst.fBottom = Clamp01(1 - m_rcDst.fTop);
    } else {
        m_rcDst.fTop = 0;
        m_rcDst.fBottom = 1;
        m_rcDst.fLeft = Clamp01((1 - float(m_nZoomedWidth) / float(W)) * 0.5f);
        m_rcDst.fRight = Clamp01(1 - m_rcDst.fLeft);
    }
    m_bFitMode = false;
}

void QPreviewWidget::OnDisplayZoomIn() {
    if (m_nFrameWidth <= 0 || m_nFrameHeight <= 0) return;
    // The buttons zoom around the centre of the preview.
    m_ptAnchor = QPoint(width() / 2, height() / 2);
    ZoomIn(QPointF(0.5, 0.5));
    OnSetDisplayRect();
    GenerateZoomInfo();
}

void QPreviewWidget::OnDisplayZoomOut() {
    if (m_nFrameWidth <= 0 || m_nFrameHeight <= 0) return;
    m_ptAnchor = QPoint(width() / 2, height() / 2);
    ZoomOut(QPointF(0.5, 0.5));
    OnSetDisplayRect();
    GenerateZoomInfo();
}

void QPreviewWidget::SetZoomActionBySubPrev(int nDirection, QPointF pt) {
    // pt is a fraction of the preview, from the sub-preview; it is turned into the pixel anchor
    // that keeps its frame point in place.
    m_ptAnchor = QPoint(int(width() * pt.x()), int(height() * pt.y()));
    const QPointF f = GetPointInWnd(m_ptAnchor);
    if (nDirection > 0)
        ZoomIn(f);
    else
        ZoomOut(f);
    OnSetDisplayRect();
    GenerateZoomInfo();
}

void QPreviewWidget::OnDisplayResume() {
    if (m_nFrameWidth <= 0 || m_nFrameHeight <= 0) return;
    const int W = width(), H = height();
    // Actual size shows one frame pixel per screen pixel, so the zoomed size equals the frame
    // size.
    m_nZoomStep = kActualSizeStep;
    m_nZoomedWidth = m_nFrameWidth;
    m_nZoomedHeight = m_nFrameHeight;
    if (m_nZoomedHeight <= H && m_nZoomedWidth <= W) {
        OnDisplayZoomToFit(false);
    } else {
        m_rcSrc = {0, 0, 0, 0};
        m_rcDst = {0, 0, 0, 0};
        auto centre = [](int zoomed, int preview, float& srcStart, float& srcEnd, float& dstStart, float& dstEnd) {
            if (zoomed > preview) {
                // Example: a 1920-wide frame in an 800-wide preview shows the middle 0.417 of the
                // frame, from 0.29 to 0.71.
                const float extent = float(preview) / float(zoomed);
                srcStart = Clamp01((1 - extent) * 0.5f);
                srcEnd = Clamp01(srcStart + extent);
                dstStart = 0;
                dstEnd = 1;
            } else {
                const float extent = float(zoomed) / float(preview);
                srcStart = 0;
                srcEnd = 1;
                dstStart = Clamp01((1 - extent) * 0.5f);
                dstEnd = Clamp01(1 - dstStart);
            }
        };
        centre(m_nZoomedWidth, W, m_rcSrc.fLeft, m_rcSrc.fRight, m_rcDst.fLeft, m_rcDst.fRight);
        centre(m_nZoomedHeight, H, m_rcSrc.fTop, m_rcSrc.fBottom, m_rcDst.fTop, m_rcDst.fBottom);
        m_bFitMode = false;
    }
    QCameraRef camera(m_lCameraID);
    // Without a camera the rectangles are set but not sent to the camera.
    if (!camera) return;
    if (camera->IsNeedReverseXYAfterRotate()) SwapRanges(m_rcSrc);
    OnSetDisplayRect();
    GenerateZoomInfo();
    emit SigZoomState(true, true);
}

// Only swaps the stored frame size; fitting and applying are left to the caller.
void QPreviewWidget::OnDisplayZoomToFitByRotate() { std::swap(m_nFrameWidth, m_nFrameHeight); }

// ---- applying ----

void QPreviewWidget::ChangeDisplayRect() {
    if (!m_pRenderWnd || m_nPrevWidth <= 0 || m_nPrevHeight <= 0) return;
    // The render window takes the destination's size in pixels and is centred in the preview,
    // using the size recorded by resizeEvent.
    const int w = int(std::ceil((m_rcDst.fRight - m_rcDst.fLeft) * float(m_nPrevWidth)));
    const int h = int(std::ceil((m_rcDst.fBottom - m_rcDst.fTop) * float(m_nPrevHeight)));
    m_pRenderWnd->setGeometry((m_nPrevWidth - w) / 2, (m_nPrevHeight - h) / 2, w, h);
}

void QPreviewWidget::OnSetDisplayRect() {
    QCameraRef camera(m_lCameraID);
    if (!camera) return;
    ChangeDisplayRect();
    // The destination sent is the whole render window, because the window itself is already sized
    // to m_rcDst.
    tagKVRectF whole = {0, 1, 0, 1};
    tagKVRectF src = m_rcSrc;
    camera->SetDisplayRect(&src, &whole);
    camera->SetDisplayFrame();
    camera->SetDisplayRect(&src, &whole);
}

void QPreviewWidget::UpdateRectVideoShow(tagKVRectF* pSrc) {
    if (!pSrc) return;
    m_rcSrc = *pSrc;
    emit SigUpdateVideoDisplay();
}

void QPreviewWidget::SetDisplayUpdatesEnabled(bool bEnable) {
    if (m_pRenderWnd) m_pRenderWnd->setUpdatesEnabled(bEnable);
}

void* QPreviewWidget::GetDisplayWnd() {
    if (!m_pRenderWnd) return nullptr;
    // winId creates the native window if needed, and only after that does windowHandle return it,
    // so the filter can watch Expose.
    void* window = reinterpret_cast<void*>(m_pRenderWnd->winId());
    // Installed once the native window exists; installing again only moves it to the front.
    if (QWindow* handle = m_pRenderWnd->windowHandle()) handle->installEventFilter(this);
    return window;
}

bool QPreviewWidget::eventFilter(QObject* watched, QEvent* event) {
    // Before frames are rendered and after rendering stopped, the render window covers the
    // preview (a camera may be open) and shows the idle picture.
    if (watched == m_pRenderWnd && event->type() == QEvent::Paint) {
        if (!m_bRendering) {
            QPainter painter(m_pRenderWnd);
            DrawIdlePicture(painter, m_pRenderWnd->width(), m_pRenderWnd->height());
        }
        // Paint is always consumed here, so the window never paints itself over the frames.
        return true;
    }
    // While frames are drawn the window's own painting is off (it would cover them), so an
    // uncovered part, say where a dialog was, is drawn again from the last frame.
    if (event->type() == QEvent::Expose && m_pRenderWnd && watched == m_pRenderWnd->windowHandle() &&
        !m_pRenderWnd->updatesEnabled()) {
        QCameraRef camera(m_lCameraID);
        if (camera) camera->SetDisplayFrame();
    }
    return QWidget::eventFilter(watched, event);
}

void QPreviewWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_nPrevWidth = width();
    m_nPrevHeight = height();
    // The flag lets OnTimerUpdateShowVideo act once per resize; the signal runs it straight away.
    m_bResizePending = true;
    emit SigResizeEvent();
}

void QPreviewWidget::OnTimerUpdateShowVideo() {
    if (m_lCameraID < 0 || !m_bResizePending) return;
    if (m_bFitMode) {
        OnDisplayZoomToFit(true);
    } else {
        // When zoomed, the visible part of the frame, in frame pixels, is fitted to the new size
        // instead of the whole frame.
        const int vh = int((m_rcSrc.fBottom - m_rcSrc.fTop) * float(m_nFrameHeight));
        const int vw = int((m_rcSrc.fRight - m_rcSrc.fLeft) * float(m_nFrameWidth));
        if (vh && vw && width() > 0 && height() > 0) {
            FitDisplayRect(vw, vh);
            OnSetDisplayRect();
        }
    }
    m_bResizePending = false;
}

// ---- frame size from the camera ----

void QPreviewWidget::SetRawVideoSize(int nWidth, int nHeight) {
    // This may run on the camera's thread; the signal is emitted on the calling thread.
    emit SigFrameSizeChanged(nWidth, nHeight);
    // The rest changes widget state: it runs on the GUI thread, after the signal above.
    if (QThread::currentThread() == thread())
        ApplyFrameSize(nWidth, nHeight);
    else
        QMetaObject::invokeMethod(this, [this, nWidth, nHeight] { ApplyFrameSize(nWidth, nHeight); }, Qt::QueuedConnection);
}

void QPreviewWidget::ApplyFrameSize(int nWidth, int nHeight) {
    // For an unchanged size and a step above zero, the decrement and OnDisplayZoomIn's increment
    // cancel out, and the view is rebuilt around the centre. At step 0 the step ends at 1. A new
    // size resets to fit.
    if (nWidth == m_nFrameWidth && nHeight == m_nFrameHeight) {
        if (m_nZoomStep > 0) --m_nZoomStep;
        OnDisplayZoomIn();
    } else {
        m_nFrameWidth = nWidth;
        m_nFrameHeight = nHeight;
        OnDisplayZoomToFit(true);
    }
}

// ---- render start and stop ----

void QPreviewWidget::OnCameraOpen(long lCameraID) {
    m_lCameraID = lCameraID;
    // A newly opened camera starts at the actual-size step.
    m_nZoomStep = kActualSizeStep;
    // The display's one-time set-up may start on the window frames will be shown in.
    QCameraRef camera(lCameraID);
    if (camera && m_pRenderWnd && m_pRenderWnd->isVisible()) camera->PrepareDisplay(GetDisplayWnd());
}

void QPreviewWidget::OnStartRender(long lCameraID) {
    m_lCameraID = lCameraID;
    m_bRendering = true;
    QCameraRef camera(lCameraID);
    if (!camera) return;
    // This widget is the callback's user pointer, which FrameSizeChanged casts back.
    camera->SetFrameSizeChangedCallBack(FrameSizeChanged, this);
    camera->SetPlayWnd(GetDisplayWnd());
    update();
}

void QPreviewWidget::OnStopRender() {
    if (m_lCameraID != -1) {
        QCameraRef camera(m_lCameraID);
        // Unregisters the callback before the state below is cleared.
        if (camera) camera->SetFrameSizeChangedCallBack(nullptr, nullptr);
    }
    m_nZoomedWidth = m_nZoomedHeight = 0;
    m_nFrameWidth = m_nFrameHeight = 0;
    m_rcSrc = {0, 0, 0, 0};
    m_rcDst = {0, 0, 0, 0};
    m_lCameraID = -1;
    m_bRendering = false;
    // The render window covers the whole preview again, so the idle picture fills it.
    if (m_pRenderWnd) m_pRenderWnd->setGeometry(rect());
}

// ---- mouse and keys ----

void QPreviewWidget::mousePressEvent(QMouseEvent* event) {
    m_bPressed = true;
    // The press point starts both a pan and a Ctrl-drag selection.
    m_ptPress = m_ptRegionEnd = event->localPos().toPoint();
    QWidget::mousePressEvent(event);
}

void QPreviewWidget::mouseReleaseEvent(QMouseEvent* event) {
    m_bPressed = false;
    QWidget::mouseReleaseEvent(event);
}

void QPreviewWidget::Pan(QPoint pt) {
    QCameraRef camera(m_lCameraID);
    if (!camera || !m_nZoomedWidth || !m_nZoomedHeight) return;
    const int dx = m_ptPress.x() - pt.x();
    const int dy = m_ptPress.y() - pt.y();
    // Below the threshold, m_ptPress stays put, so the movement adds up until it passes 19 pixels.
    if (std::abs(dx) <= kPanThreshold && std::abs(dy) <= kPanThreshold) return;
    m_ptPress = pt;
    // Pixel movement becomes a fraction of the zoomed frame, for example 40 px with zoomed width
    // 4000 is 0.01.
    const float a = float(dx) / float(m_nZoomedWidth);
    const float b = float(dy) / float(m_nZoomedHeight);
    float h = a, v = b;
    // When the zoom condition is not met, the movement is mapped to the frame's axes according to
    // the rotation: 180°, 90° right, or the remaining case.
    if (camera->IsMeetZoomCondition()) {
        h = a;
        v = b;
    } else if (camera->IsRotate180Degree()) {
        h = -a;
        v = -b;
    } else if (camera->IsRotateRight90Degree()) {
        h = b;
        v = -a;
    } else {
        h = -b;
        v = a;
    }
    m_rcSrc.fLeft += h;
    m_rcSrc.fRight += h;
    m_rcSrc.fTop += v;
    m_rcSrc.fBottom += v;
    // Keeps the shown range inside the frame after the shift.
    KeepInside(m_rcSrc.fLeft, m_rcSrc.fRight);
    KeepInside(m_rcSrc.fTop, m_rcSrc.fBottom);
    emit SigUpdateVideoDisplay();
}

void QPreviewWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pt = event->localPos().toPoint();
    if (m_bPressed && !m_bCtrl) {
        Pan(pt);
    } else if (m_bPressed && m_bCtrl) {
        const int W = width(), H = height();
        // With Ctrl held, the end of the selection is clamped to the displayed rectangle in widget
        // pixels.
        m_ptRegionEnd.setX(std::min(int(m_rcDst.fRight * W), std::max(int(m_rcDst.fLeft * W), pt.x())));
        m_ptRegionEnd.setY(std::min(int(m_rcDst.fBottom * H), std::max(int(m_rcDst.fTop * H), pt.y())));
    }
    QWidget::mouseMoveEvent(event);
}

void QPreviewWidget::SaveRegion() {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Both corners must be inside the displayed rectangle. The signal carries width, height, left
    // and top in zoomed-frame pixels.
    if (!GetPtLocateInVideo(m_ptPress, x0, y0) || !GetPtLocateInVideo(m_ptRegionEnd, x1, y1)) return;
    QCameraRef camera(m_lCameraID);
    if (!camera) return;
    emit SigAutoFunctionAOI(std::abs(x1 - x0), std::abs(y1 - y0), std::min(x0, x1), std::min(y0, y1));
}

void QPreviewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // While rendering, asks for full screen unless the parent is a top-level window; otherwise,
    // when this widget is itself a window, asks to leave full screen.
    if (m_bRendering)
        emit SigRenderFullScreen(!(parentWidget() && parentWidget()->isWindow()));
    else if (isWindow())
        emit SigRenderFullScreen(false);
    QWidget::mouseDoubleClickEvent(event);
}

void QPreviewWidget::wheelEvent(QWheelEvent* event) {
    QCameraRef camera(m_lCameraID);
    if (!camera || m_nFrameWidth <= 0 || m_nFrameHeight <= 0) return;
    m_ptAnchor = event->position().toPoint();
    QPointF f = GetPointInWnd(m_ptAnchor);
    // When the zoom condition is not met, the anchor fraction is mirrored to match the rotation
    // before zooming.
    if (!camera->IsMeetZoomCondition()) {
        if (camera->IsRotateRight90Degree())
            f.setX(1 - f.x());
        else if (camera->IsRotate180Degree())
            f = QPointF(1 - f.x(), 1 - f.y());
        else
            f.setY(1 - f.y());
    }
    // A positive vertical wheel delta zooms in; zero or negative zooms out.
    if (event->angleDelta().y() > 0)
        ZoomIn(f);
    else
        ZoomOut(f);
    OnSetDisplayRect();
    GenerateZoomInfo();
}

void QPreviewWidget::keyPressEvent(QKeyEvent* event) {
    // Remembers Ctrl so that mouse drags select a region instead of panning.
    if (event->key() == Qt::Key_Control) m_bCtrl = true;
    if (event->key() == Qt::Key_Escape && isWindow()) emit SigRenderFullScreen(false);
    QWidget::keyPressEvent(event);
}

void QPreviewWidget::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Control) m_bCtrl = false;
    QWidget::keyReleaseEvent(event);
}

void QPreviewWidget::enterEvent(QEvent* event) {
    m_bInside = true;
    // The open-hand cursor appears only while rendering, since panning needs frames.
    if (m_bRendering) setCursor(Qt::OpenHandCursor);
    QWidget::enterEvent(event);
}

void QPreviewWidget::leaveEvent(QEvent* event) {
    m_bInside = false;
    setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}

void QPreviewWidget::OnTimerUpdatePixelInfo() {
    // Reports the cursor position in widget coordinates, only while it is inside.
    if (m_bInside) emit SigMousePos(mapFromGlobal(QCursor::pos()));
}

void QPreviewWidget::DrawIdlePicture(QPainter& painter, int W, int H) const {
    if (m_imgBackground.isNull() || W <= 0 || H <= 0) return;
    QRect target;
    // Example: an 800x600 window is smaller than the picture, and 600/721 is not less than
    // 800/979. So the picture is scaled to 800x589 and centred vertically, 5 px from the top.
    if (W >= kBackgroundWidth && H >= kBackgroundHeight) {
        target = QRect((W - kBackgroundWidth) / 2, (H - kBackgroundHeight) / 2, kBackgroundWidth, kBackgroundHeight);
    } else if (float(H) / kBackgroundHeight < float(W) / kBackgroundWidth) {
        const int w = int(H * kBackgroundAspect);
        target = QRect((W - w) / 2, 0, w, H);
    } else {
        const int h = int(W / kBackgroundAspect);
        target = QRect(0, (H - h) / 2, W, h);
    }
    painter.drawImage(target, m_imgBackground.scaled(target.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
