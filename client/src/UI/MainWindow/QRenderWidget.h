// The live-view pane: title strip, preview surface and status bar, with the statistics of the
// rendering camera every 250 ms, the pointer readout, full screen and rotation.
#ifndef QRENDERWIDGET_H
#define QRENDERWIDGET_H

#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QWidget>

#include <cstdint>

#include "LmView.h"
#include "LumoClientTypes.h"

class QGridLayout;
class QPrevStatusBar;
class QPrevTitleBar;
class QPreviewWidget;
class QStatusItemSelectWidget;
class QTimer;
class QVBoxLayout;

class QRenderWidget : public QWidget {
    Q_OBJECT
public:
    explicit QRenderWidget(QWidget* parent);
    ~QRenderWidget() override;

    void OnCameraOpen(long lCameraID);
    void OnStartRender(bool bStartPreview, long lCameraID);
    void OnStopRender();
    // The camera stopped acquiring and stays open: its statistics end and the status bar goes back
    // to its reset texts, as at a render stop; the preview keeps the last frame.
    void OnStopAcquisition();
    void OnSetRecord(bool bRecording, bool bOn);
    void DisplayZoomIn();
    void DisplayZoomOut();
    void DisplayZoomToFit();
    void DisplayResume();
    void RotateLeft();
    void RotateRight();
    void OnCloseSubView();
    bool IsStatusItemChecked(int nIndex);
    long GetCameraID() const { return m_lCameraID; }
    void* GetRenderWnd() const { return nullptr; }
    void GetDisplayRectVideo(tagKVRectF& src);
    void UpdatePrevWidgetRectVideoShow(tagKVRectF* pSrc);
    void SetZoomActionBySubPrev(int nDirection, QPointF pt);

    // One statistics tick with the record of the camera's stream statistics (the GigE record, or
    // null when it could not be read). Split out so the alarm rule is testable with given numbers.
    void ApplyNetStatistics(const _LM_MATCH_INFO_NET_DETECT_* pInfo);
    // The display-rate text for the measured display, acquisition and configured rates.
    static QString DisplayRateText(float fDisplay, float fAcquisition, int nConfig, bool bDisplayOn);
    // More than a tenth of the packets since the last reading lost, and over 100 lost in all.
    static bool IsPacketLossSerious(int64_t llLost, int64_t llLostBefore, int64_t llPackets, int64_t llPacketsBefore);

    QPreviewWidget* Preview() const { return m_pPreview; }
    QPrevStatusBar* StatusBar() const { return m_pStatusBar; }
    QPrevTitleBar* TitleBar() const { return m_pTitleBar; }
    QStatusItemSelectWidget* Chooser() const { return m_pChooser; }

signals:
    void SigZoomState(bool bZoomIn, bool bZoomOut);
    void SigLostPacketSerious();

public slots:
    void OnPreviewWidgetMouseMove(QPoint pt);
    void OnPreviewWidgetFullScreen(bool bFullScreen);
    void OnPreviewWidgetZoomInfo(QString strInfo);
    void OnTimerUpdateFrameInfo();
    void OnFrameSizeChanged(int nWidth, int nHeight);
    void OnTimerUpdateMousePos();
    void OnUpdateDisplayRect();
    void OnSubViewBtnPressed(int nIndex);
    void OnItemSelectBtnPressed(int nIndex);
    void OnZoomStateChanged(bool bZoomIn, bool bZoomOut);
    void OnUpdatePreTitle();
    void OnDispalyModeChanged(int nMode);
    void RefreshWidgetInfo();
    void OnTimerVision();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool InitCtrl();
    bool InitLayout();
    bool InitSignals();
    void Release();
    void UpdateStatusBar(bool bOn);
    void SetPlayHwnd();
    void GetScreenPixel(int& r, int& g, int& b);
    // Statistics run: a stream is shown and its status items are live.
    bool IsStreamShown() const;

    long m_lCameraID = -1;
    long m_lOpenCameraID = -1;  // the camera opened last: the title names it while it is connected
    int m_nFrameWidth = 0;
    int m_nFrameHeight = 0;
    QTimer* m_pStatTimer = nullptr;
    QTimer* m_pPointerTimer = nullptr;
    QTimer* m_pVisionTimer = nullptr;
    bool m_bSubView = false;
    bool m_bChooserShown = false;
    int m_nDisplayMode = 8;
    int m_nPacketSize = 0;
    int32_t m_nPrevLostPackets = 0;
    int64_t m_llPrevPacketCount = 0;
    QPreviewWidget* m_pPreview = nullptr;
    QPrevStatusBar* m_pStatusBar = nullptr;
    QPrevTitleBar* m_pTitleBar = nullptr;
    QStatusItemSelectWidget* m_pChooser = nullptr;
    QGridLayout* m_pGrid = nullptr;
    QVBoxLayout* m_pLayout = nullptr;
    QPoint m_ptLast;
    QPoint m_ptCurrent;
    QPixmap m_pixGrabbed;
    int m_nVisionCount = 0;
    bool m_bStill = false;
    bool m_bUbuntu = false;
};

#endif
