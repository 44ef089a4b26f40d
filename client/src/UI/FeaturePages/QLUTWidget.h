// The "Lookup Table" page: the camera's lookup table ("LUTEnable", "LUTSelector", "LUTIndex",
// "LUTValue") as a curve on the editor, loaded from and applied to the camera on a worker thread,
// and saved to or read from a curve text file.
#ifndef QLUTWIDGET_H
#define QLUTWIDGET_H

#include <QPoint>
#include <QVector>
#include <QWidget>

class QComboBoxEx;
class QGroupBoxEx;
class QLUTDrawWidget;
class QLUTThread;
class QPropertyComboBox;
class QPushButtonEx;
class QPushButtonExColor;

class QLUTWidget : public QWidget {
    Q_OBJECT
public:
    explicit QLUTWidget(QWidget* parent = nullptr);
    ~QLUTWidget() override;

    // Shown by the Features dialog: refill the selector and read the table silently.
    void UpdateFeatures();
    void RefreshWidgetInfo();

    QGroupBoxEx* EnableGroup() const { return m_pEnableGroup; }
    QPropertyComboBox* Selector() const { return m_pSelector; }
    QPushButtonEx* LoadButton() const { return m_pLoadBtn; }
    QPushButtonEx* ApplyButton() const { return m_pApplyBtn; }
    QComboBoxEx* LineStyleCombo() const { return m_pLineStyle; }
    QPushButtonEx* ImportButton() const { return m_pImportBtn; }
    QPushButtonEx* ExportButton() const { return m_pExportBtn; }
    QPushButtonExColor* ClearButton() const { return m_pClearBtn; }
    QLUTDrawWidget* DrawWidget() const { return m_pDrawWidget; }
    QLUTThread* Thread() const { return m_pThread; }
    int IndexMax() const { return m_nIndexMax; }
    int ValueMax() const { return m_nValueMax; }

    // The (index, value) entries that "Apply to Camera" writes for these curve points: every
    // index 0..indexMax, each from the point of its column.
    static QVector<QPoint> TableFromCurve(const QVector<QPoint>& points, int nIndexMax, int nValueMax);

signals:
    void SigEnableList(bool bEnable);

private slots:
    void SetLutEnable(bool bEnable);
    void SetLutSelector(int nIndex);
    void OnClearDraw();
    void LoadFromCamera();
    void SetToCamera();
    void LineStyleChanged(int nStyle);
    void LoadFromFile();
    void SaveToFile();
    void EnabledGroup(bool bEnable, bool bCheck);
    void UpdateLutInfo(int nIndexMax, int nValueMax, float fxRate, float fyRate);
    void OnFinshLoadFromCamera(bool bSucceeded);
    void OnFinishSetToCamera(bool bSucceeded);

protected:
    void changeEvent(QEvent* pEvent) override;

private:
    bool InitWidget();
    bool CreatCtrls();
    bool InitSlots();
    bool InitLayout();
    void DisconnectSlots();
    void InitCommBox();
    void EnableCameraButtons(bool bEnable);

    int m_nIndexMax = 20;
    int m_nValueMax = 20;
    float m_fxRate = 1.0f;
    float m_fyRate = 1.0f;
    int m_nLineStyle = 0;
    QVector<QPoint> m_vecPoints;
    // Set while the controls show what the camera holds, which must write nothing back.
    bool m_bShowingCamera = false;

    QGroupBoxEx* m_pEnableGroup = nullptr;
    QGroupBoxEx* m_pOptionGroup = nullptr;
    QGroupBoxEx* m_pCameraGroup = nullptr;
    QGroupBoxEx* m_pStyleGroup = nullptr;
    QGroupBoxEx* m_pFileGroup = nullptr;
    QPropertyComboBox* m_pSelector = nullptr;
    QPushButtonEx* m_pLoadBtn = nullptr;
    QPushButtonEx* m_pApplyBtn = nullptr;
    QComboBoxEx* m_pLineStyle = nullptr;
    QPushButtonEx* m_pImportBtn = nullptr;
    QPushButtonEx* m_pExportBtn = nullptr;
    QLUTDrawWidget* m_pDrawWidget = nullptr;
    QPushButtonExColor* m_pClearBtn = nullptr;
    QLUTThread* m_pThread = nullptr;
};

#endif
