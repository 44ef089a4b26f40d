/*
 * Kit-styled group box that reports toggles along with an owner-set index.
 */
#pragma once
#include <QGroupBox>

class QGroupBoxEx : public QGroupBox
{
    Q_OBJECT
public:
    explicit QGroupBoxEx(QWidget* parent = nullptr);
    QGroupBoxEx(const QString& title, QWidget* parent = nullptr);

    void SetIndex(int nIndex);

signals:
    void Toggled(int iIndex, bool bChecked);

public slots:
    void OnToggled(bool bChecked);

private:
    void InitLook();
    /* Stays -1 until SetIndex. */
    int m_nIndex = -1;
};
