// The modal options dialog: General, Recording, Network and Buffer pages; OK writes both files.
#ifndef QOPTIONSWIDGET_H
#define QOPTIONSWIDGET_H

#include "QDialogEx.h"

class QBufferCfg;
class QGeneralCfgWidget;
class QListWidget;
class QNetworkCfg;
class QPushButtonEx;
class QPushButtonExColor;
class QRecordingCfg;
class QStackedWidget;

// The constructor creates no children; the dialog is usable only after InitWidget returns true.
class QOptionsWidget : public QDialogEx {
    Q_OBJECT
public:
    QOptionsWidget(QWidget* parent, int nStyle);
    ~QOptionsWidget() override;

    // bRecording hides the Recording row, lCameraID goes to the Network page, bNetworkPage opens
    // that page, and nLanguage is passed to QRecordingCfg. Returns false after Release if any step
    // fails.
    bool InitWidget(bool bRecording, long lCameraID, bool bNetworkPage, int nLanguage);
    void RefreshWidgetInfo();

    QListWidget* List() const { return m_pList; }
    QStackedWidget* Stack() const { return m_pStack; }
    QGeneralCfgWidget* GeneralPage() const { return m_pGeneral; }
    QRecordingCfg* RecordingPage() const { return m_pRecording; }
    QNetworkCfg* NetworkPage() const { return m_pNetwork; }
    QBufferCfg* BufferPage() const { return m_pBuffer; }
    QPushButtonExColor* OkButton() const { return m_pBtnOK; }
    QPushButtonEx* CancelButton() const { return m_pBtnCancel; }

public slots:
    void OnBtnOK();
    void OnBtnCancel();
    void ListOptionsRowChanged(int nIndex);

protected:
    void changeEvent(QEvent* event) override;

private:
    bool InitCtrl();
    bool InitOptionsList();
    bool InitLayout();
    bool InitSignals();
    void Release();

    // InitOptionsList reads this, so InitWidget sets it before calling InitCtrl.
    bool m_bRecording = false;
    long m_lCameraID = -1;
    // InitWidget replaces this default before the Recording page is created with it.
    int m_nLanguage = 1;
    QListWidget* m_pList = nullptr;
    QStackedWidget* m_pStack = nullptr;
    QGeneralCfgWidget* m_pGeneral = nullptr;
    QRecordingCfg* m_pRecording = nullptr;
    QNetworkCfg* m_pNetwork = nullptr;
    QBufferCfg* m_pBuffer = nullptr;
    QPushButtonExColor* m_pBtnOK = nullptr;
    QPushButtonEx* m_pBtnCancel = nullptr;
    QWidget* m_pBottomBar = nullptr;
};

#endif
