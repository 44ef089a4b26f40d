/*
 * Declares the node-bound combo box: items carry integer data, and a change of the current item is
 * reported as that data unless the no-signal flag is set.
 */
#pragma once
#include "QComboBoxEx.h"

// Enumeration/boolean editor bound to a GenICam node name; reports the chosen item's data.
class QPropertyComboBox : public QComboBoxEx
{
    Q_OBJECT
public:
    explicit QPropertyComboBox(QWidget* parent = nullptr);

    void SetNodeName(QString strNodeName);
    QString GetNodeName() const { return m_strNodeName; }
    void AddItem(QString text, int nData);
    void SetCurrentSel(QVariant data);
    // While the flag is true, index changes emit nothing, including those made by SetCurrentSel.
    void SetNoSigChangedFlage(bool bNoSignal);

signals:
    void SigPropertyChanged(QString strNodeName, int nValue, QPropertyComboBox* pCommbo);

public slots:
    void OnCurrentIndexChanged(int nIndex);

protected:
    void wheelEvent(QWheelEvent* pEvent) override;

private:
    QString m_strNodeName;
    bool m_bNoSignal = false;
};
