/*
 * Builds the dialog with the given style and only sets its title.
 */
#include "QFileAccessDlg.h"

QFileAccessDlg::QFileAccessDlg(QWidget* parent, int nStyle) : QDialogEx(nStyle, parent) {
    QString title = "Camera File Access";
    SetTitleText(title);
}
