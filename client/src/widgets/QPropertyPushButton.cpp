#include "QPropertyPushButton.h"
#include "QKitStyle.h"

#include <new>

QPropertyPushButton::QPropertyPushButton(QWidget* parent) : QPushButtonEx(parent)
{
    if (!connect(this, SIGNAL(clicked()), this, SLOT(OnBtnClicked())))
        throw std::bad_alloc();
    QKitStyle::SetKitFont(this, 13);
}

void QPropertyPushButton::SetNodeName(QString strNodeName)
{
    m_strNodeName = strNodeName;
}

void QPropertyPushButton::OnBtnClicked()
{
    if (m_strNodeName.isEmpty())
        return;
    // The owner's handler may run later (a queued connection): a second click before it does
    // must not execute the command again. The owner enables the button once it is done.
    setEnabled(false);
    emit SigBtnClicked(m_strNodeName, this);
}
