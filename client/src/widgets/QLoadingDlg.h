#pragma once
#include <QDialog>

class QLabel;

// Empty frameless dialog run modally (off-screen) so that the user cannot act while it runs.
class QLoadingDlg : public QDialog
{
    Q_OBJECT
public:
    explicit QLoadingDlg(QWidget* parent);

    bool InitWidget();
    void RefreshWidgetInfo();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    QLabel* m_pMsgLabel = nullptr; // never built; kept for RefreshWidgetInfo
};
