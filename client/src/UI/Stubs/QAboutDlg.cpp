/*
 * Builds a dialog titled "About" whose layout holds one fixed text label.
 */
#include "QAboutDlg.h"

#include <QLabel>
#include <QVBoxLayout>

QAboutDlg::QAboutDlg(QWidget* parent, int nStyle) : QDialogEx(nStyle, parent) {
    QString title = "About";
    SetTitleText(title);
    auto* layout = new QVBoxLayout;
    layout->addWidget(new QLabel("Lumo 1.0.0"));
    SetLayoutEx(layout);
}
