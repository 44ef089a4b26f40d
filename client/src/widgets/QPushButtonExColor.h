/*
 * Declares the blue button; like QPushButtonEx, it reports each click as SigOnClickedButton with
 * the index given by SetIndex, which is 0 by default.
 */
#pragma once
#include <QPushButton>

// The kit's blue push button with white text.
class QPushButtonExColor : public QPushButton
{
    Q_OBJECT
public:
    explicit QPushButtonExColor(QWidget* parent = nullptr);
    QPushButtonExColor(const QString& text, QWidget* parent = nullptr);
    QPushButtonExColor(const QIcon& icon, const QString& text, QWidget* parent = nullptr);

    void SetIndex(int nIndex);

signals:
    void SigOnClickedButton(int nIndex);

public slots:
    void OnClickedBtn();

private:
    void InitLook();
    int m_nIndex = 0;
};
