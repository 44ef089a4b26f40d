// The chooser of the status items shown under the live view; the choice is a client setting.
#ifndef QSTATUSITEMSELECTWIDGET_H
#define QSTATUSITEMSELECTWIDGET_H

#include <QWidget>

class QButtonGroup;
class QCheckBoxEx;
class QVBoxLayout;

class QStatusItemSelectWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBoxCount = 14;
    static constexpr int kAll = 13;

    explicit QStatusItemSelectWidget(QWidget* parent);
    ~QStatusItemSelectWidget() override;

    bool IsItemChecked(int nIndex);
    void SetLineCamera(bool bLine);
    void UpdateCheckState();
    void LoadFromXmlFile();
    void SaveToXmlFile();
    void SetAllItemChecked(bool bChecked);
    void SetItemVisible(int nIndex, bool bVisible);
    void RefreshWidgetInfo();

    // The setting bit of a status item (bits 3 and 4 are crossed against the item order).
    static int SettingBit(int nIndex);
    QCheckBoxEx* Box(int nIndex) const;
    int StoredValue() const { return m_nValue; }

signals:
    void SigItemToggled(int nIndex, bool bChecked);

public slots:
    void OnBtnClicked(int nIndex);

protected:
    void changeEvent(QEvent* event) override;

private:
    bool InitWidget();
    bool InitCtrl();
    bool InitLayout();
    bool InitSignals();
    void Release();

    QCheckBoxEx* m_pBoxes[kBoxCount] = {};
    QButtonGroup* m_pGroup = nullptr;
    QWidget* m_pInner = nullptr;
    QVBoxLayout* m_pInnerLayout = nullptr;
    QVBoxLayout* m_pLayout = nullptr;
    int m_nValue = 0;
    bool m_bLineCamera = false;
    bool m_bAll = false;
};

#endif
