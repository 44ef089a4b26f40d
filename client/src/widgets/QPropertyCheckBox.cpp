/*
 * A check box that, once given a node name, forwards each check-state change with that name; with
 * no name it emits nothing.
 */
#include "QPropertyCheckBox.h"

#include <new>

QPropertyCheckBox::QPropertyCheckBox(QWidget* parent) : QCheckBoxEx(parent)
{
    if (!connect(this, SIGNAL(stateChanged(int)), this, SLOT(OnStateChanged(int))))
        throw std::bad_alloc();
}

void QPropertyCheckBox::SetNodeName(QString strNodeName)
{
    m_strNodeName = strNodeName;
}

void QPropertyCheckBox::OnStateChanged(int nState)
{
    if (!m_strNodeName.isEmpty())
        emit SigPropertyChanged(m_strNodeName, nState);
}
