/*
 * Wraps QAction so each trigger re-emits as SigActionTriggered with the action's index, its
 * channel id and its checked state. Both constructors connect triggered() to OnTriggered.
 */
#include "QAdAction.h"

QAdAction::QAdAction(const QString& text, QObject* parent, int nIndex) : QAction(text, parent), m_nIndex(nIndex)
{
    connect(this, SIGNAL(triggered()), this, SLOT(OnTriggered()));
}

QAdAction::QAdAction(const QIcon& icon, const QString& text, QObject* parent, int nIndex)
    : QAction(icon, text, parent), m_nIndex(nIndex)
{
    connect(this, SIGNAL(triggered()), this, SLOT(OnTriggered()));
}

void QAdAction::SetChannelID(long lID)
{
    m_lChannelID = lID;
}

long QAdAction::GetChannelID()
{
    return m_lChannelID;
}

void QAdAction::SetActionIndex(int nIndex)
{
    m_nIndex = nIndex;
}

int QAdAction::GetActionIndex()
{
    return m_nIndex;
}

void QAdAction::OnTriggered()
{
    emit SigActionTriggered(m_nIndex, m_lChannelID, isChecked());
}
