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
    // The light look's style sheet, keyed on an object name ("QPushButtonEx" unless renamed).
    static QString LightStyle(const QString& objectName = QStringLiteral("QPushButtonEx"));
    // The blue look keyed on a given object name (as QPushButtonExColor has it).
    static QString BlueStyle(const QString& objectName);
    // Gives the button the look made by style for its object name, now and after every rename
    // that leaves the kit's style sheet in place (a renamed button would otherwise lose its look).
    static void KeepLook(QPushButton* button, QString (*style)(const QString&));

signals:
    void SigOnClickedButton(int nIndex);

public slots:
    void OnClickedBtn();

private:
    void InitLook();
    int m_nIndex = 0;
};
