#pragma once
#include <QSpinBox>

// The kit's spin box; SigSaveParam tells the owner the mouse was released on it. A typed number
// beyond the range is taken and clamped into it when editing ends (Qt's own box refuses the key
// that makes it too long, without a sign); with a value name set, the clamp is logged under it.
class QSpinBoxEx : public QSpinBox
{
    Q_OBJECT
public:
    explicit QSpinBoxEx(QWidget* parent = nullptr);

    void SetValueName(const QString& strName) { m_strValueName = strName; }

signals:
    void SigSaveParam();

protected:
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    QValidator::State validate(QString& strText, int& nPos) const override;
    void fixup(QString& strInput) const override;

private:
    // The typed number without prefix, suffix and blanks; false when it is none.
    bool TypedNumber(const QString& strText, long long& nValue) const;

    QString m_strValueName;
};
