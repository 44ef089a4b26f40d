// The "Embedded Information" page: which items of frame information the camera embeds in every
// image, one bit of "FrameSpecInfo_Reg" each, offered as the selector accepts them.
#ifndef QEMBEDDEDWIDGET_H
#define QEMBEDDEDWIDGET_H

#include <QWidget>

class QButtonGroup;
class QCheckBoxEx;
class QGridLayout;
class QGroupBoxEx;

class QEmbeddedWidget : public QWidget {
    Q_OBJECT
public:
    explicit QEmbeddedWidget(QWidget* parent = nullptr);
    ~QEmbeddedWidget() override;

    void UpdateFeatures();
    void RefreshWidgetInfo();
    void Release();

    static constexpr int kItems = 9;  // boxes 0..8; box 9 is "All"
    // nIndex runs 0..kItems; index kItems returns the "All" box.
    QCheckBoxEx* Box(int nIndex) const { return m_pBox[nIndex]; }
    // Returns the cached word as last stored, without reading the camera.
    long long CachedWord() const { return m_llInfo; }

private slots:
    void OnBtnClicked(int nBtnIndex);

protected:
    void changeEvent(QEvent* pEvent) override;

private:
    bool InitWidget();
    bool CreatCtrls();
    bool InitSlots();
    bool InitLayout();
    QString BoxText(int nIndex) const;

    bool GetEmbeddedInfo(long long& llInfo);
    int GetEmbeddedSlector();
    bool SetEmbeddedSlector(int nValue);
    void UpdateAllItemsVisiable();
    void UpdateAllItemsEnabled();
    bool IsAllItemsChecked();
    bool SetItemBit(int nBit, bool bCheck);
    // Each of these setters forwards to SetItemBit with its item's bit, from 0 for the time stamp
    // to 8 for the ROI position.
    bool SetTimeStampCheck(bool b) { return SetItemBit(0, b); }
    bool SetGainCheck(bool b) { return SetItemBit(1, b); }
    bool SetExposureCheck(bool b) { return SetItemBit(2, b); }
    bool SetBrightnessCheck(bool b) { return SetItemBit(3, b); }
    bool SetWbCheck(bool b) { return SetItemBit(4, b); }
    bool SetFrameRateCheck(bool b) { return SetItemBit(5, b); }
    bool SetExTriggerCount(bool b) { return SetItemBit(6, b); }
    bool SetLineInputOutputCheck(bool b) { return SetItemBit(7, b); }
    bool SetROIPositionCheck(bool b) { return SetItemBit(8, b); }
    bool SetAllCheck(bool b);
    bool WriteWord();
    void OnItemToggled(int nIndex, bool bCheck);

    // Cached information word that CachedWord returns.
    long long m_llInfo = 0;
    // Ten slots, kItems + 1: items 0..8 and the "All" box at index kItems; all null until the
    // controls are built.
    QCheckBoxEx* m_pBox[kItems + 1] = {};
    QButtonGroup* m_pGroup = nullptr;
    QGroupBoxEx* m_pGroupBox = nullptr;
    QGridLayout* m_pGrid = nullptr;
};

#endif
