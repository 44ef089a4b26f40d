/*
 * Declares the kit check box that reports toggles together with a caller-set index, which defaults
 * to -1.
 */
#pragma once
#include <QCheckBox>

class QCheckBoxEx : public QCheckBox
{
    Q_OBJECT
public:
    explicit QCheckBoxEx(QWidget* parent = nullptr);
    QCheckBoxEx(const QString& text, QWidget* parent = nullptr);

    void SetIndex(int nIndex);
    int GetIndex() const { return m_nIndex; }

signals:
    void Toggled(int iIndex, bool bChecked);

public slots:
    void OnToggled(bool bChecked);

private:
    void InitLook();
    int m_nIndex = -1;
};
