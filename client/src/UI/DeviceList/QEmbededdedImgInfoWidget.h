// The Embedded Information dock: the per-frame values a camera embeds in its images, the rows
// the open camera offers, refreshed ten times a second.
#ifndef QEMBEDEDDEDIMGINFOWIDGET_H
#define QEMBEDEDDEDIMGINFOWIDGET_H

#include <QWidget>

#include "LumoClientTypes.h"

class QEvent;
class QTimer;
class QTreeWidgetEx;
class QTreeWidgetItem;
class QVBoxLayout;

class QEmbededdedImgInfoWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowCount = 9;

    explicit QEmbededdedImgInfoWidget(QWidget* parent = nullptr);
    ~QEmbededdedImgInfoWidget() override;

    void OnCameraOpen(long lCameraID);
    void OnCameraClose(long lCameraID);
    void RefreshWidgetInfo();
    int GetEmbeddedSlector();
    bool SetEmbeddedSlector(int nValue);

    // The value texts of one frame's record; bit k of the flags marks row k as embedded.
    static QStringList FormatValues(long lFlags, const _EMBEDDED_IMAGE_INFO_& stInfo);
    static QString EmptyValue(int nRow);

    QTreeWidgetEx* Tree() const { return m_pTreeInfo; }
    QTimer* Timer() const { return m_pTimerEmbedded; }

public slots:
    void OnEmbeddedTimer();
    void OnUpdateAllItems();

protected:
    void changeEvent(QEvent* pEvent) override;

private:
    bool InitWidget();
    void Release();
    void UpdateAllItemsVisiable();
    void ResetEmbeddedImageInfo();

    QTreeWidgetEx* m_pTreeInfo = nullptr;
    QTreeWidgetItem* m_pRows[kRowCount] = {};
    QTreeWidgetItem* m_pValues[kRowCount] = {};
    QTimer* m_pTimerEmbedded = nullptr;
    QVBoxLayout* m_pLayout = nullptr;
    long m_lCameraID = -1;
};

#endif
