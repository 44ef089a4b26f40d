/*
 * A frameless dialog that lays out nothing and paints nothing of its own. Its only text, a message
 * label's, is set when such a label exists.
 */
#include "QLoadingDlg.h"

#include <QEvent>
#include <QLabel>

QLoadingDlg::QLoadingDlg(QWidget* parent) : QDialog(parent)
{
    setWindowOpacity(1.0);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    InitWidget();
}

bool QLoadingDlg::InitWidget()
{
    return true;
}

void QLoadingDlg::RefreshWidgetInfo()
{
    if (m_pMsgLabel)
        m_pMsgLabel->setText(tr("Updating attributes. please waitting..."));
}

void QLoadingDlg::paintEvent(QPaintEvent*)
{
}

void QLoadingDlg::changeEvent(QEvent* pEvent)
{
    QDialog::changeEvent(pEvent);
    // Each language change sets the message again, in the newly loaded translation.
    if (pEvent->type() == QEvent::LanguageChange)
        RefreshWidgetInfo();
}
