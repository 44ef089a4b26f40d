#pragma once
#include <QWidget>

class QLabel;
class QHBoxLayout;
class QImageButton;

// Title strip of a dock: title on the left, a small close button on the right. A press near the
// right end closes the dock; elsewhere the dock is dragged as usual.
class QDockTitleBar : public QWidget
{
    Q_OBJECT
public:
    explicit QDockTitleBar(QWidget* parent);

    bool InitWidget();
    void SetTitle(QString title);
    void SetTitleVisible(bool bVisible);
    void SetDrawHeightMinus();
    void RefreshWidgetInfo();
    QSize minimumSizeHint() const override;

public slots:
    void updateMask();
    void OnBtnClose();

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    QImageButton* m_pBtnClose = nullptr;
    QHBoxLayout* m_pLayout = nullptr;
    bool m_bDrawHeightMinus = false;
    QLabel* m_pTitle = nullptr;
};
