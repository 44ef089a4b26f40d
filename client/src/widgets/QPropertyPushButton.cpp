#include "QPropertyPushButton.h"

#include <QFont>
#include <new>

QPropertyPushButton::QPropertyPushButton(QWidget* parent) : QPushButtonEx(parent)
{
    if (!connect(this, SIGNAL(clicked()), this, SLOT(OnBtnClicked())))
        throw std::bad_alloc();
    QFont f = font();
    f.setFamily(QStringLiteral("Segoe UI"));
    f.setPixelSize(13);
    setFont(f);
}

void QPropertyPushButton::SetNodeName(QString strNodeName)
{
    m_strNodeName = strNodeName;
}

void QPropertyPushButton::OnBtnClicked()
{
    if (!m_strNodeName.isEmpty())
        emit SigBtnClicked(m_strNodeName, this);
}
