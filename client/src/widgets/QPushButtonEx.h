#pragma once
#include <QPushButton>

// The kit's light push button.
class QPushButtonEx : public QPushButton
{
    Q_OBJECT
public:
    explicit QPushButtonEx(QWidget* parent = nullptr);
    QPushButtonEx(const QString& text, QWidget* parent = nullptr);
    QPushButtonEx(const QIcon& icon, const QString& text, QWidget* parent = nullptr);

    void SetIndex(int nIndex);
    // The light look's style sheet, keyed on the object name "QPushButtonEx".
    static QString LightStyle();
    // The blue look keyed on a given object name (as QPushButtonExColor has it).
    static QString BlueStyle(const QString& objectName);

signals:
    void SigOnClickedButton(int nIndex);

public slots:
    void OnClickedBtn();

private:
    void InitLook();
    int m_nIndex = 0;
};
