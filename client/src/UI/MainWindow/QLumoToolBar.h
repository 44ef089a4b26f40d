// The control tool bar: eight image buttons carrying command ids of the shared numbering.
#ifndef QLUMOTOOLBAR_H
#define QLUMOTOOLBAR_H

#include <QToolBar>

class QAbstractButton;
class QButtonGroup;
class QFrame;
class QImageButton;
class QLabel;

// Eight image buttons kept in a button group by command id, with faces and enabled states set by
// the update methods.
class QLumoToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit QLumoToolBar(QWidget* parent);
    ~QLumoToolBar() override;

    // Looks a button up by its command id in the group; null for an unknown id.
    QAbstractButton* button(int nID) const;
    void UpdateToolBarBtn(int nType, int nCameraID);
    void SetToolbarBtnEnable(bool bEnable);
    void SetToolBarZoomInAndOut(bool bIn, bool bOut);
    void SetRotateBtnEnable(bool bEnable);
    void UpdateConnectBtnImg(bool bConnected);
    void UpdateContinousShotBtn(bool bAcquiring);
    void UpdateRecordBtnImg(bool bRecording);
    void RefreshWidgetInfo();

signals:
    // Carries the clicked button's command id, not its position on the bar.
    void SigToolBarBtnClicked(int nIndex);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool InitWidget();
    bool InitCtrl();
    bool InitSignals();
    bool InitLayout();
    void Release();
    bool AllButtons() const;

    QImageButton* m_pBtnConnect = nullptr;
    QImageButton* m_pBtnAcquisition = nullptr;
    QImageButton* m_pBtnCapture = nullptr;
    QImageButton* m_pBtnRecord = nullptr;
    QImageButton* m_pBtnZoomIn = nullptr;
    QImageButton* m_pBtnZoomOut = nullptr;
    QImageButton* m_pBtnFit = nullptr;
    QImageButton* m_pBtnActual = nullptr;
    // Created without a parent and deleted in Release; the buttons themselves belong to the tool
    // bar.
    QButtonGroup* m_pGroup = nullptr;
    QLabel* m_pStrip = nullptr;
    QFrame* m_pSeparator1 = nullptr;
    QFrame* m_pSeparator2 = nullptr;
    // The faces last set for the connect, acquisition and record buttons, replayed by
    // RefreshWidgetInfo.
    bool m_bConnected = false;
    bool m_bAcquiring = false;
    bool m_bRecording = false;
};

#endif
