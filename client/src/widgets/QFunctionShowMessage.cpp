// QFunction::ShowMessage lives with the dialog it runs; the rest of QFunction is in the core.
#include "QFunction.h"
#include "QShowMessageDlg.h"

#include <QApplication>
#include <QDesktopWidget>

int QFunction::ShowMessage(QWidget* pParent, QString strMsg, QString strDetail, QString strTitle, int nIconType)
{
    QShowMessageDlg dlg(pParent, 0);
    dlg.SetInfo(strMsg, strDetail, strTitle, nIconType);
    const QRect desktop = QApplication::desktop()->geometry();
    const QRect own = dlg.geometry();
    dlg.move((desktop.width() - own.width()) / 2, (desktop.height() - own.height()) / 2);
    dlg.setWindowModality(pParent ? Qt::WindowModal : Qt::ApplicationModal);
    return dlg.exec(false);
}
