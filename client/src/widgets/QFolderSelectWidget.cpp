/*
 * Line edit and browse button side by side with no gap; the button opens a folder dialog whose
 * pick goes through setText, as does any caller's path. setText shows the path from its start,
 * puts it in a tool tip and widens the field through AskForRoom, which SetWidestField also reruns
 * with a new cap.
 */
#include "QFolderSelectWidget.h"
#include "QImageButton.h"
#include "QKitStyle.h"
#include "QLineEditEx.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>

#include <algorithm>
#include <new>

QFolderSelectWidget::QFolderSelectWidget(QWidget* parent) : QWidget(parent)
{
    // Both children get no parent here; the layout set below makes them children of this widget.
    m_pBtn = new QImageButton(false);
    m_pEdit = new QLineEditEx(nullptr);
    m_pLayout = new QHBoxLayout;
    m_pBtn->SetBtnImage(QStringLiteral(":/Lumo/Resources/ComboBox/comboboxpathbtn.png"),
                        QStringLiteral(":/Lumo/Resources/ComboBox/comboboxpathbtn.png"),
                        QStringLiteral(":/Lumo/Resources/ComboBox/comboboxpathbtnhov.png"),
                        QStringLiteral(":/Lumo/Resources/ComboBox/ComboBoxPathBtnDis.png"));
    m_pBtn->setFixedWidth(26);
    m_pEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pEdit->setFixedHeight(26);
    m_pLayout->addWidget(m_pEdit);
    m_pLayout->addWidget(m_pBtn);
    m_pLayout->setSpacing(0);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    setLayout(m_pLayout);
    // A failed connection is reported by throwing, so the widget is never built without a working
    // button.
    if (!connect(m_pBtn, SIGNAL(clicked()), this, SLOT(OnBtnSelectFolder())))
        throw std::bad_alloc();
}

QString QFolderSelectWidget::text()
{
    return m_pEdit ? m_pEdit->text() : QString();
}

void QFolderSelectWidget::setText(QString text)
{
    if (!m_pEdit)
        return;
    m_pEdit->setText(text);
    // The path reads from its start, the field asks for the room to show it whole (up to half the
    // screen, or what a window of fixed size has for it), and the whole path is one hover away
    // when even that is too little.
    m_pEdit->setCursorPosition(0);
    m_pEdit->setToolTip(QKitStyle::PlainTip(text));
    AskForRoom();
}

void QFolderSelectWidget::SetWidestField(int nWidth)
{
    m_nWidestField = nWidth;
    AskForRoom();
}

void QFolderSelectWidget::AskForRoom()
{
    if (!m_pEdit)
        return;
    const QFontMetrics fm = m_pEdit->fontMetrics();
    // QLineEdit's own size hint is seventeen 'x' widths plus frame and margins; taking the text
    // part off leaves just that chrome.
    const int chrome = m_pEdit->sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the cap falls back to 640 pixels.
    int most = screen ? screen->availableGeometry().width() / 2 : 640;
    if (m_nWidestField > 0)
        most = std::min(most, m_nWidestField);
    // The minimum width is the path's width plus chrome, capped; e.g. a 900 px path with 10 px
    // chrome under a 960 px cap asks for min(960, 910) = 910.
    m_pEdit->setMinimumWidth(std::min(most, fm.horizontalAdvance(m_pEdit->text()) + chrome));
}

void QFolderSelectWidget::OnBtnSelectFolder()
{
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Open Directory"), text(),
                                                          QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // A cancelled dialog returns an empty string, which leaves the current path untouched.
    if (!dir.isEmpty())
        setText(dir);
}
