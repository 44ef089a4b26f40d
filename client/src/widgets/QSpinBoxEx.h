#pragma once
#include <QSpinBox>

#include "QValueText.h"

// The kit's spin box; SigSaveParam tells the owner the mouse was released on it. A typed number
// beyond the range is taken and clamped into it when editing ends (Qt's own box refuses the key
// that makes it too long, without a sign). A typed number the box does not keep once the edit was
// handled (clamped, or changed by its owner) is logged, under the value name when one is set, as
// written or as held in the box (QValueText::Outcome). The box asks for the width that shows its
// smallest and largest values whole in its font, its text a few pixels in from the border.
class QSpinBoxEx : public QSpinBox
{
    Q_OBJECT
public:
    explicit QSpinBoxEx(QWidget* parent = nullptr);

    void SetValueName(const QString& strName, QValueText::Outcome eOutcome = QValueText::Written)
    {
        m_strValueName = strName;
        m_eOutcome = eOutcome;
    }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void SigSaveParam();

protected:
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;
    void stepBy(int nSteps) override;
    QValidator::State validate(QString& strText, int& nPos) const override;
    void fixup(QString& strInput) const override;

private:
    // The text without prefix, suffix and blanks.
    QString NumberText(const QString& strText) const;
    // The typed number; false when the text is none.
    bool TypedNumber(const QString& strText, long long& nValue) const;
    // Runs the base's end of an edit, then logs a typed number the box did not keep.
    template <typename Finish>
    void FinishEdit(Finish finish);

    QString m_strValueName;
    QValueText::Outcome m_eOutcome = QValueText::Written;
    QString m_strTyped;  // the text as the user last typed it, until the edit ends or a step replaces it
};
