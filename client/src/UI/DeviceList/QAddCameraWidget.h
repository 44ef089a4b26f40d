// "Add Remote Camera": the IP address of a GigE camera that discovery did not find. A camera the
// client already has is reused; otherwise the central window makes one.
#ifndef QADDCAMERAWIDGET_H
#define QADDCAMERAWIDGET_H

#include <QPointer>

#include "QDialogEx.h"

class QEvent;
class QHBoxLayout;
class QLabel;
class QLineEdit;

class QAddCameraWidget : public QDialogEx {
    Q_OBJECT
public:
    // The parent is the central window, which makes new cameras (its AddCamera).
    QAddCameraWidget(QWidget* parent, int nStyle);
    ~QAddCameraWidget() override;

    bool InitWidget();
    void Release();
    QString GetCameraIP();
    long GetCameraID() const { return m_lCameraID; }
    void RefreshWidgetInfo();

    QLineEdit* IPEdit() const { return m_pEditIP; }

protected:
    void changeEvent(QEvent* pEvent) override;

private slots:
    void OnBtnOK();

private:
    QLabel* m_pLabel = nullptr;
    QLineEdit* m_pEditIP = nullptr;
    QHBoxLayout* m_pLayout = nullptr;
    long m_lCameraID = -1;
    QPointer<QWidget> m_pCentralWindow;
};

#endif
