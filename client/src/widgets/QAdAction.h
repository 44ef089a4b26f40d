#pragma once
#include <QAction>

// Menu item of the kit: carries an index and a channel id; items of one positive channel id
// behave as radio buttons in a QImageButton's menu.
class QAdAction : public QAction
{
    Q_OBJECT
public:
    QAdAction(const QString& text, QObject* parent, int nIndex);
    QAdAction(const QIcon& icon, const QString& text, QObject* parent, int nIndex);

    void SetChannelID(long lID);
    long GetChannelID();
    void SetActionIndex(int nIndex);
    int GetActionIndex();

signals:
    void SigActionTriggered(int iIndex, long lChanID, bool bChecked);

public slots:
    void OnTriggered();

private:
    int m_nIndex = 0;
    long m_lChannelID = 0;
};
