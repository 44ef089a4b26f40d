#pragma once
#include "QCheckBoxEx.h"

// Check-box editor bound to a GenICam node name; reports the check state.
class QPropertyCheckBox : public QCheckBoxEx
{
    Q_OBJECT
public:
    explicit QPropertyCheckBox(QWidget* parent = nullptr);

    void SetNodeName(QString strNodeName);
    QString GetNodeName() const { return m_strNodeName; }

signals:
    void SigPropertyChanged(QString strNodeName, int nValue);

public slots:
    void OnStateChanged(int nState);

private:
    QString m_strNodeName;
};
