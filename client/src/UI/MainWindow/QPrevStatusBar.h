// The strip under the live view: an expand button and thirteen status items.
#ifndef QPREVSTATUSBAR_H
#define QPREVSTATUSBAR_H

#include <QString>
#include <QWidget>

class QImageButton;
class QStatusLabel;
class QWrapRowLayout;

class QPrevStatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kItemCount = 13;
    static constexpr int kAllItems = 13;

    explicit QPrevStatusBar(QWidget* parent);
    ~QPrevStatusBar() override;

    void SetLineRate(QString str);
    void SetFrameRate(QString str);
    void SetRecvFrameNum(long lNum);
    void SetBandWidth(QString str);
    void SetImageSize(QString str);
    void SetLostFrameNum(QString str);
    void SetLostPacketNum(QString str);
    void SetDisplayRate(QString str);
    void SetLocate(QString str);
    void SetRGBInfo(int r, int g, int b);
    void SetYUVInfo(int y, int u, int v);
    void SetZoomInfo(QString str);
    // The zoom item back to its reset text, which a language change then renews.
    void ResetZoomInfo();
    void SetTemperatureInfo(QString str);

    void UpdateStatsBar(bool bOn);
    void ResetStatusBarInfo();
    void SetLineCamera(bool bLine);
    void SetAllStatusItemVisible(bool bVisible);
    void SetStatusBarVisible(int nIndex, bool bVisible);

    QStatusLabel* Item(int nIndex) const;
    QImageButton* ExpandButton() const { return m_pBtnExpand; }
    // Items that hold their reset text take it again in the language now chosen; the live
    // texts are the pane's to renew.
    void RefreshWidgetInfo();

signals:
    void SigItemSelectBtnPressed(int iBtnIndex);
    void SigSubViewBtnPressed(int iBtnIndex);

protected:
    void changeEvent(QEvent* event) override;

public slots:
    void OnItemSelectWidgetToggled(int nIndex, bool bChecked);
    void OnBtnSubView();
    void OnBtnSubViewWidget();

private:
    bool InitWidget();
    bool InitCtrl();
    bool InitLayout();
    bool InitSignals();
    void Release();
    bool AllItems() const;
    bool ItemChecked(int nIndex) const;
    void SetItemText(int nIndex, const QString& text, bool bReset = false);
    static QString ResetText(int nIndex);

    QImageButton* m_pBtnExpand = nullptr;
    QStatusLabel* m_pItems[kItemCount] = {};
    QWrapRowLayout* m_pLayout = nullptr;
    bool m_bReset[kItemCount] = {};  // the item holds its reset text
    bool m_bLineCamera = false;
    bool m_bSubView = false;
};

#endif
