#pragma once
#include "QPushButtonEx.h"

// Command editor bound to a GenICam node name. A click reports once and disables the button until
// its owner enables it again (or builds a new one).
class QPropertyPushButton : public QPushButtonEx
{
    Q_OBJECT
public:
    explicit QPropertyPushButton(QWidget* parent = nullptr);

    void SetNodeName(QString strNodeName);
    QString GetNodeName() const { return m_strNodeName; }

signals:
    void SigBtnClicked(QString strNodeName, QPropertyPushButton* pBtn);
    void SigEnabled(bool bEnabled);

public slots:
    void OnBtnClicked();

private:
    QString m_strNodeName;
};
