// "Edit IP Address": a new address for a GigE camera outside the host's subnets. An address that
// answers a ping or that another known camera has is refused; when ping cannot run, the user is
// asked whether to take the unchecked address.
#ifndef QFORCEIPWIDGET_H
#define QFORCEIPWIDGET_H

#include "QDialogEx.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPingThread;

class QForceIPWidget : public QDialogEx {
    Q_OBJECT
public:
    QForceIPWidget(QWidget* parent, int nStyle);
    ~QForceIPWidget() override;

    bool InitWidget();
    void Release();
    void SetCurDeviceIP(unsigned int nIP);
    unsigned int GetEditIP();
    bool IsIPAddrChanged(unsigned int nIP);
    bool IsOtherDeviceUsed(unsigned int nIP);

    QLineEdit* IPEdit() const { return m_pEditIP; }
    QPingThread* PingThread() const { return m_pPingThread; }

public slots:
    void reject() override;

private slots:
    void OnBtnOK();
    void OnPingThreadEnd();

private:
    bool InitCtrls();
    bool InitSignals();
    bool InitLayout();
    // The question when ping could not run; true when the user takes the address anyway.
    bool UseUncheckedAddress();

    QLabel* m_pLabelIntro = nullptr;
    QLabel* m_pLabelIP = nullptr;
    QLineEdit* m_pEditIP = nullptr;
    QGridLayout* m_pLayout = nullptr;
    unsigned int m_nCurIP = 0;
    QPingThread* m_pPingThread = nullptr;
    // Set while a ping started by OK runs; a cancelled dialog clears it so a late result does nothing.
    bool m_bPinging = false;
};

#endif
