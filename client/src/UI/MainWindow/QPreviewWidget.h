// The surface of the live view: a native child window the camera renders into, with the zoom
// step, the source rectangle (part of the frame drawn) and the display rectangle (where the
// image lies in the preview), fit, actual size, wheel zoom and panning.
#ifndef QPREVIEWWIDGET_H
#define QPREVIEWWIDGET_H

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QWidget>

#include "LmView.h"

class QHBoxLayout;
class QPainter;
class QTimer;

void FrameSizeChanged(int nWidth, int nHeight, void* pUser);
void RenderDrawCallBack(void* pUser, void* pParam);

class QPreviewWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kZoomSteps = 48;
    static constexpr int kActualSizeStep = 17;

    explicit QPreviewWidget(QWidget* parent);
    ~QPreviewWidget() override;

    void OnCameraOpen(long lCameraID);
    void OnStartRender(long lCameraID);
    void OnStopRender();
    void OnDisplayZoomIn();
    void OnDisplayZoomOut();
    void OnDisplayZoomToFit(bool bApply);
    void OnDisplayResume();
    void OnDisplayZoomToFitByRotate();
    void GenerateZoomInfo();
    bool GetPtLocateInRawVideo(QPoint pt, int& x, int& y);
    bool GetPtLocateInVideo(QPoint pt, int& x, int& y);
    void GetDisplayRect(tagKVRectF& src, tagKVRectF& dst) const;
    void SetDisplayUpdatesEnabled(bool bEnable);
    void* GetDisplayWnd();
    void UpdateRectVideoShow(tagKVRectF* pSrc);
    void SetZoomActionBySubPrev(int nDirection, QPointF pt);
    void SaveRegion();
    void SetRawVideoSize(int nWidth, int nHeight);

    static float ZoomFactor(int nStep);
    int ZoomStep() const { return m_nZoomStep; }
    int ZoomedWidth() const { return m_nZoomedWidth; }
    int ZoomedHeight() const { return m_nZoomedHeight; }
    int FrameWidth() const { return m_nFrameWidth; }
    int FrameHeight() const { return m_nFrameHeight; }
    bool IsFitMode() const { return m_bFitMode; }
    QWidget* RenderWindow() const { return m_pRenderWnd; }
    long CameraID() const { return m_lCameraID; }

signals:
    void SigMousePos(QPoint pt);
    void SigRenderFullScreen(bool bFullScreen);
    void SigUpdateVideoDisplay();
    void SigZoomInfo(QString strInfo);
    void SigAutoFunctionAOI(int nWidth, int nHeight, int nOffSetX, int nOffSetY);
    void SigFrameSizeChanged(int nWidth, int nHeight);
    void SigResizeEvent();
    void SigZoomState(bool bZoomIn, bool bZoomOut);
    void SigSetDisplayRect();

public slots:
    void OnTimerUpdateShowVideo();
    void OnTimerUpdatePixelInfo();
    void OnSetDisplayRect();

protected:
    // Exposes of the render window: the render library redraws the last frame there; its paints
    // while nothing is rendered: the idle picture.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool InitCtrls();
    bool InitSignals();
    bool InitLayout();
    void ApplyFrameSize(int nWidth, int nHeight);
    void ZoomIn(QPointF pt);
    void ZoomOut(QPointF pt);
    void GenerateDisplayRect(QPointF pt);
    void SetZoomInfoByRate(float fRate);
    QPointF GetPointInWnd(QPoint pt) const;
    QPointF GetPointInVideo(QPointF pt) const;
    void ChangeDisplayRect();
    // Fits a frame of the given size into the preview, centred: the display rectangle.
    void FitDisplayRect(int nWidth, int nHeight);
    // The picture of an idle preview, scaled into a W x H area.
    void DrawIdlePicture(QPainter& painter, int W, int H) const;
    void Pan(QPoint pt);
    static void SwapRanges(tagKVRectF& r);

    long m_lCameraID = -1;
    bool m_bRendering = false;
    int m_nZoomedWidth = 0;
    int m_nZoomedHeight = 0;
    int m_nFrameWidth = 0;
    int m_nFrameHeight = 0;
    tagKVRectF m_rcSrc = {0, 1, 0, 1};
    tagKVRectF m_rcDst = {0, 1, 0, 1};
    bool m_bPressed = false;
    bool m_bCtrl = false;
    QPoint m_ptPress;
    QPoint m_ptRegionEnd;
    QPoint m_ptAnchor;
    int m_nZoomStep = kActualSizeStep;
    bool m_bResizePending = false;
    bool m_bFitMode = false;
    bool m_bInside = false;
    QTimer* m_pPixelTimer = nullptr;
    QWidget* m_pRenderWnd = nullptr;
    QHBoxLayout* m_pLayout = nullptr;
    int m_nPrevWidth = -1;
    int m_nPrevHeight = -1;
    QImage m_imgBackground;
};

#endif
