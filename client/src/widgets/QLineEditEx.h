#pragma once
#include <QLineEdit>

// The kit's line edit: the first press after gaining focus selects all; Enter and focus loss
// report the text.
class QLineEditEx : public QLineEdit
{
    Q_OBJECT
public:
    explicit QLineEditEx(QWidget* parent = nullptr);
    QLineEditEx(const QString& text, QWidget* parent = nullptr);

    void InitFont();

signals:
    void SigSave(QString strText);
    void SigEnterKeyPress(QString strText = QString());
    void SigFocusOutEvent(QString strText = QString());

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;

private:
    void InitLook();
    bool m_bSelectOnPress = false;
};
