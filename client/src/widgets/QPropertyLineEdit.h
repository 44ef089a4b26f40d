#pragma once
#include "QLineEditEx.h"
#include "QValueText.h"

// Line editor bound to a GenICam node name. Kinds: 0 string, 1 float, 2 integer, 3 hexadecimal,
// 4 IPv4 address, 5 subnet mask, 6 MAC address (shown only). A confirmed edit (Enter or focus
// loss) is validated by kind and reported once.
class QPropertyLineEdit : public QLineEditEx
{
    Q_OBJECT
public:
    explicit QPropertyLineEdit(QWidget* parent = nullptr);

    void SetNodeName(QString strNodeName);
    QString GetNodeName() const { return m_strNodeName; }
    // What a typed value kept otherwise is logged under, when not the node name, and as what.
    void SetValueName(const QString& strName, QValueText::Outcome eOutcome = QValueText::Written);
    // A Float's range in the node's own precision (the camera may compute its maximum).
    void SetRange(double fMax, double fMin);
    // Also the range a hexadecimal text (kind 3, set afterwards by SetText) must lie in; a range
    // below zero within 32 signed bits makes its 32 bits signed.
    void SetRange(long long nMax, long long nMin);
    void SetStringLength(int nLength);
    void SetText(QString text, int nKind);
    void SetFloatText(double fValue);
    void SaveProperty();
    int GetKind() const { return m_nKind; }
    QString GetLastText() const { return m_strLastText; }

signals:
    void SigStringRegPropertyChanged(QString strNode, QString strVualue);
    void SigPropertyChanged(QString strNode, double fValue);
    void SigIntegerPropertyChanged(QString strNode, qlonglong nValue);

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    enum Tip { TipNone, TipFloatRange, TipIntegerRange, TipLength };
    // The tool tip of the last range or length given, in the language now chosen.
    void ShowTip();

    // The name a typed value kept otherwise is logged under.
    QString LogName() const { return m_strValueName.isEmpty() ? m_strNodeName : m_strValueName; }

    QString m_strNodeName;
    QString m_strValueName;
    QValueText::Outcome m_eOutcome = QValueText::Written;
    Tip m_eTip = TipNone;
    int m_nKind = 0;
    QString m_strLastText;
    double m_fMax = 0;
    double m_fMin = 0;
    int m_nStringLength = 512;
    long long m_nMax = 0;
    long long m_nMin = 0;
    bool m_bIntegerRange = false;  // an integer range was given (a hexadecimal text is checked against it)
};
