// The client's working area: tool bar, the Device, Feature, Log and Embedded Information docks,
// the live-view pane, and the one dispatcher of the command ids 0 to 36. It is the camera
// objects' back pointer: their worker threads reach the user only through its queued signals.
#ifndef QLUMOCENTRALWINDOW_H
#define QLUMOCENTRALWINDOW_H

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTranslator>

#include <atomic>

#include "QCameraNotice.h"

class QCameraRef;

class QAction;
class QClassifiedFeaturesWidget;
class QDevListWidget;
class QDockTitleBar;
class QDockWidgetEx;
class QEmbededdedImgInfoWidget;
class QFeaturesWidget;
class QHintAdjustDlg;
class QLumoToolBar;
class QMenu;
class QMessageBoxDlg;
class QMessageLogMngWidget;
class QRenderWidget;
class QSaveDoneHintDlg;

void LumoCamDisconnectCallBack(void* pUser, long lCameraID);

class QLumoCentralWindow : public QMainWindow, public QCameraNotice {
    Q_OBJECT
public:
    explicit QLumoCentralWindow(QWidget* parent);
    ~QLumoCentralWindow() override;

    bool InitWidget();
    QMenu* CreatePopupMenuEx();
    bool IsGDIRender() const { return m_nRenderEngine == 2; }

    // Whether the embedded-information dock is shown; the open camera is told of each change.
    bool IsEmbedWidgetVisible();
    // Back pointer of the camera objects (any thread).
    void OnShowMsg(QString strTitle, QString strMsg, int nIconType) override;
    void OnShowSaveMsg(QString strMsg, QString strSavePath) override;
    void UpdateCaptureBtnAndAction(bool bCapturing) override;
    void OnStopRecording() override;
    void OnCameraDisconnectCallBack(long lCameraID);

    void UpdateToolBarBtn(int nType, int nCameraID);
    void UpdateMenuBarActions(int nType, int nCameraID);
    Q_INVOKABLE long AddCamera(QString strIP);
    void ChangeFeatureSettingWidget(long lCameraID);
    void CheckGigESpeed();
    void OnShowAdjustMsg(QString strTitle, QString strMsg);

    long CurrentCameraID() const { return m_lCurCameraID; }
    int Language() const { return m_nLanguage; }
    QLumoToolBar* ToolBar() const { return m_pToolBar; }
    QDevListWidget* DeviceList() const { return m_pDevList; }
    QMessageLogMngWidget* MessageLog() const { return m_pMsgLog; }
    QRenderWidget* RenderWidget() const { return m_pRenderWidget; }
    QDockWidgetEx* Dock(int nIndex) const;
    QHintAdjustDlg* BandwidthHint() const { return m_pHintAdjust; }
    QString RecordingFile() const { return m_strRecordFile; }

signals:
    void SigUpdateMenuBarActions(int nType, int nCameraID);
    void SigCameraDisconnect(long lCameraID);
    void SigUpdateViewMenuEnable(bool bEnable);
    void SigUpdateCaptureBtnAndAction(bool bCapturing);
    void SigUpdateRecAction(bool bRecording);
    void SigShowMsg(QString strTitle, QString strDetail, int nIconType);
    void SigAdjustShowMsg(QString strTitle, QString strDetail);
    void SigShowSaveMsg(QString strMsg, QString strSavePath);
    void SigUpdateMenuActions(int nActionID);
    void SigEnabledZoom(bool bInEnabled, bool bOutEnabled);
    void SigDisplayModeChanged(int nMode);
    void SigKVEngineChanged(unsigned int nMode, long lCameraID);
    void SigStopRecording();

public slots:
    void OnToolBarBtnClicked(int nID);
    void OnMenuActionTriggered(QAction* pAction);
    void OnOpenCamera(long lCameraID);
    void OnCloseCamera(long lCameraID);
    void OnClickedDeviceTreeItem(int nType, int nCameraID);
    void OnActionAddRemoteCamera();
    void OnCameraDisconnect(long lCameraID);
    void OnClassifedFeatuerClosed();
    void OnZoomStateChanged(bool bZoomIn, bool bZoomOut);
    void OnSigShowMsg(QString strTitle, QString strDetail, int nIconType);
    void OnSigShowSaveMsg(QString strMsg, QString strSavePath);
    void OnSigShowAdjustMsg(QString strTitle, QString strDetail);
    void OnSigAdjustMsgBtn(bool bAdjust);
    void OnUpdateCaptureBtnAndAction(bool bCapturing);
    void OnSigStopRecording();
    void OnLossPacketSerious();
    void OnEmbeddWigtChanged(bool bVisible);
    void OnMsgLogWigtChanged(bool bVisible);

    // Commands.
    void OnActionConnect();
    void OnActionContinousShot();
    void OnContinousShot();
    void OnStopContinousShot(bool bClosing);
    void OnActionDisplayMode(int nMode);
    void OnActionKVMode(int nMode);
    void OnActionKVEngineMode(int nID);
    void OnCameraFeaturesSetting();
    void OnActionOptions(bool bFromHint);
    void OnActionSaveGenIcamFile();
    void OnActionFileAccess();
    void OnActionSaveImg();
    void OnActionRecord(bool bNotice);
    void OnActionLangEng();
    void OnActionLangCh();
    void OnActionStartTool(int nID);
    void OnActionUserManual();
    void OnActionAboutLumo();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool InitLanguageVersion();
    bool InitCtrl();
    bool InitMenu() { return true; }
    bool InitLayout() { return true; }
    bool InitSignals();
    void Release();
    void FreezeLayout();
    void InitClientSize();
    void LoadRenderEngine();
    void SaveRenderEngineToFile();
    void LoadViewFlage();
    void SaveViewFlageToFile();
    void SaveLanguageVersion();
    void WriteSettings();
    void ReadSettings();
    void FitFeatureDock();
    void FitDeviceDock();
    bool ConnectDeviceDockFit();
    void RefreshWidgetInfo();
    bool LoadTranslators();
    void ErrorBox(const QString& strMsg, const QString& strDetail, int nIcon = 1, const QString& strTitle = QString());
    void Log(int nLevel, const QString& strMsg);
    // A capture waits a moment for a fresh frame, then writes it: each one is taken from the
    // camera it was asked of, at the latest when that camera closes, and is never dropped.
    struct PendingCapture {
        quint64 nTicket;
        long lCameraID;
        QString strPath;
    };
    void TakeCapture(quint64 nTicket);
    void TakeCapturesOf(long lCameraID);
    int WriteCapture(long lCameraID, const QString& strPath);
    void ReportCapture(int nResult);
    // Start and end of continuous capture and of a raw recording on the current camera.
    void StartCapture(const QCameraRef& camera);
    void EndCapture(const QCameraRef& camera, bool bNotice);
    void StartRecording(const QCameraRef& camera);
    void EndRecording(const QCameraRef& camera, bool bNotice);
    void ApplyDisplayMode(int nMode);
    void DropFeatureDialog();

    long m_lCurCameraID = -1;
    QLumoToolBar* m_pToolBar = nullptr;
    QDevListWidget* m_pDevList = nullptr;
    QFeaturesWidget* m_pFeatures = nullptr;
    QMessageLogMngWidget* m_pMsgLog = nullptr;
    QRenderWidget* m_pRenderWidget = nullptr;
    QEmbededdedImgInfoWidget* m_pEmbedded = nullptr;
    QDockWidgetEx* m_pDocks[4] = {};
    QDockTitleBar* m_pDockTitles[4] = {};
    QPointer<QClassifiedFeaturesWidget> m_pFeatureDlg;
    QString m_strLastImageFolder;
    QList<PendingCapture> m_pendingCaptures;
    quint64 m_nCaptureTickets = 0;
    QString m_strLastRecordFolder;
    int m_nDisplayMode = 8;
    int m_nKVMode = 11;
    int m_nRenderEngine = 0;
    int m_nKVMode2 = 18;
    int m_nViewFlags = 3;
    QTranslator m_translator;
    QTranslator m_translatorQt;
    int m_nLanguage = 0;
    QMessageBoxDlg* m_pMsgBox = nullptr;
    std::atomic<bool> m_bMsgShown{false};
    QHintAdjustDlg* m_pHintAdjust = nullptr;
    std::atomic<bool> m_bHintShown{false};
    QPointer<QSaveDoneHintDlg> m_pSaveHint;
    std::atomic<bool> m_bSaveHintShown{false};
    QString m_strRecordFile;
    bool m_bReleased = false;
    bool m_bBuilt = false;
    bool m_bLayoutKept = false;  // written when the window was closed on exit
    QByteArray m_baShownState;   // the saved layout, applied again once the window is shown
    int m_nFeatureDockWanted = -1;  // the Feature dock's width last asked for while in front
    int m_nDeviceRowsWanted = -1;  // the Device dock's rows' width last asked for while in front
};

#endif
