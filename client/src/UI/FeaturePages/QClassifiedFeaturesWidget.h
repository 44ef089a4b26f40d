// The "Features" dialog: a list of seven task pages on the left and the chosen page on the
// right. It tells the feature gateway which camera is current and asks the page shown to read.
#ifndef QCLASSIFIEDFEATURESWIDGET_H
#define QCLASSIFIEDFEATURESWIDGET_H

#include "QDialogEx.h"

class QHBoxLayout;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class QImageDisplayWidget;
class QROISettingWidget;
class QTriggerWidget;
class QHDRWidget;
class QLUTWidget;
class QEmbeddedWidget;
class QInfoShowWidget;

class QClassifiedFeaturesWidget : public QDialogEx {
    Q_OBJECT
public:
    QClassifiedFeaturesWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    bool InitWidget();
    void SetCurCamera(long lCameraID);
    void UpdateCurrentPage();
    void RefreshWidgetInfo();

    static constexpr int kPages = 7;
    QListWidget* PageList() const { return m_pList; }
    QStackedWidget* PageStack() const { return m_pStack; }
    QImageDisplayWidget* ImageDisplayPage() const { return m_pImageDisplay; }
    QROISettingWidget* RoiPage() const { return m_pRoi; }
    QTriggerWidget* TriggerPage() const { return m_pTrigger; }
    QHDRWidget* HdrPage() const { return m_pHdr; }
    QLUTWidget* LutPage() const { return m_pLut; }
    QEmbeddedWidget* EmbeddedPage() const { return m_pEmbedded; }
    QInfoShowWidget* InfoPage() const { return m_pInfo; }

signals:
    void SigClosedWidget();

public slots:
    void ListRowChanged(int nIndex);
    void EnableList(bool bEnable);

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    bool CreatCtrls();
    bool InitListWidget();
    // The page list takes the width its texts need, on every page alike.
    void FitListToTexts();
    // Widens the dialog where the page shown needs more room across than it has.
    void FitPage();
    bool InitSlots();
    bool InitLayout();
    QString PageText(int nRow) const;
    // Waits for the pages' reader threads, so that no reader walks the gateway's description
    // while it is replaced.
    void WaitPageReaders();

    QHBoxLayout* m_pLayout = nullptr;
    QListWidget* m_pList = nullptr;
    QStackedWidget* m_pStack = nullptr;
    QListWidgetItem* m_pItem[kPages] = {};
    QImageDisplayWidget* m_pImageDisplay = nullptr;
    QROISettingWidget* m_pRoi = nullptr;
    QTriggerWidget* m_pTrigger = nullptr;
    QHDRWidget* m_pHdr = nullptr;
    QLUTWidget* m_pLut = nullptr;
    QEmbeddedWidget* m_pEmbedded = nullptr;
    QInfoShowWidget* m_pInfo = nullptr;
    int m_nLastRow = 0;
};

#endif
