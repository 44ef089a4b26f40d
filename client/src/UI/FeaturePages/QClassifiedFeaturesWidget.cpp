/*
 * Builds the Features dialog: a list of seven page names on the left drives a stacked widget of
 * seven pages, and choosing a row asks that page to read its features through the gateway and then
 * shows it. SetCurCamera must prepare the image page and wait for the page reader threads before
 * the gateway swaps its description. The list's width follows its translated texts, and the dialog
 * only ever widens, when a shown page needs more room. Creation runs CreatCtrls, InitSlots and
 * InitLayout in that order and stops at the first failure.
 */
#include "QClassifiedFeaturesWidget.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QStackedWidget>
#include <QStyle>

#include <algorithm>

#include <new>

#include "QClassfiedFeatureManager.h"
#include "QEmbeddedWidget.h"
#include "QHDRWidget.h"
#include "QImageDisplayThread.h"
#include "QImageDisplayWidget.h"
#include "QInfoShowWidget.h"
#include "QLUTThread.h"
#include "QLUTWidget.h"
#include "QROISettingThread.h"
#include "QROISettingWidget.h"
#include "QTriggerWidget.h"

QClassifiedFeaturesWidget::QClassifiedFeaturesWidget(QWidget* parent, Qt::WindowFlags flags)
    : QDialogEx(static_cast<int>(flags), parent) {}

QString QClassifiedFeaturesWidget::PageText(int nRow) const {
    // Rows follow the order in which InitLayout adds pages to the stack; row 6 and any other value
    // map to camera information.
    switch (nRow) {
    case 0: return tr("Image Display");
    case 1: return tr("ROI/Bandwidth");
    case 2: return tr("Triggering");
    case 3: return tr("High Dynamic Range");
    case 4: return tr("Lookup Table");
    case 5: return tr("Embedded Information");
    default: return tr("Camera Information");
    }
}

bool QClassifiedFeaturesWidget::InitWidget() {
    // The height stays fixed; FitPage may later widen the dialog but never narrows it.
    setFixedSize(920, 700);
    QString title = tr("Features");
    SetTitleText(title);
    return CreatCtrls() && InitSlots() && InitLayout();
}

bool QClassifiedFeaturesWidget::CreatCtrls() {
    try {
        // The layout and the list have no parent here; they are placed only in InitLayout.
        m_pLayout = new QHBoxLayout;
        m_pList = new QListWidget;
        // The list is filled, and row 0 made current, before InitSlots connects currentRowChanged,
        // so no page is asked to read during construction.
        if (!InitListWidget()) return false;
        m_pStack = new QStackedWidget(this);
        m_pImageDisplay = new QImageDisplayWidget(this);
        m_pRoi = new QROISettingWidget(this);
        m_pTrigger = new QTriggerWidget(this);
        m_pHdr = new QHDRWidget(this);
        m_pLut = new QLUTWidget(this);
        m_pEmbedded = new QEmbeddedWidget(this);
        m_pInfo = new QInfoShowWidget(this);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool QClassifiedFeaturesWidget::InitListWidget() {
    if (!m_pList) return false;
    m_pList->setStyleSheet(
        "QListWidget{color:#666666;font-size:14px;font-family:Segoe UI;background:#f4f4f4;outline:0px;}"
        "QListWidget::item:selected{color:#666666;background:rgb(255,255,255);}");
    m_pList->setFrameShape(QFrame::NoFrame);
    m_pList->setGridSize(QSize(0, 45));
    for (int row = 0; row < kPages; ++row) {
        // A failed allocation returns false and leaves the remaining item slots null, which
        // RefreshWidgetInfo tests for.
        m_pItem[row] = new (std::nothrow) QListWidgetItem;
        if (!m_pItem[row]) return false;
        m_pItem[row]->setText("   " + PageText(row));
        m_pItem[row]->setSizeHint(QSize(80, 45));
        m_pList->addItem(m_pItem[row]);
    }
    m_pList->setCurrentRow(0);
    m_pList->setFrameStyle(0);
    // Runs only after every item has its text, since it measures all of them.
    FitListToTexts();
    return true;
}

bool QClassifiedFeaturesWidget::InitSlots() {
    // Only these three pages can disable the list; a failed connect stops the ones after it.
    return connect(m_pImageDisplay, SIGNAL(SigEnableList(bool)), this, SLOT(EnableList(bool))) &&
           connect(m_pRoi, SIGNAL(SigEnableList(bool)), this, SLOT(EnableList(bool))) &&
           connect(m_pLut, SIGNAL(SigEnableList(bool)), this, SLOT(EnableList(bool))) &&
           connect(m_pList, SIGNAL(currentRowChanged(int)), this, SLOT(ListRowChanged(int)));
}

bool QClassifiedFeaturesWidget::InitLayout() {
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(0);
    m_pLayout->addWidget(m_pList);
    // The stack order must match PageText's rows, because ListRowChanged uses the row directly as
    // the stack index.
    m_pStack->addWidget(m_pImageDisplay);
    m_pStack->addWidget(m_pRoi);
    m_pStack->addWidget(m_pTrigger);
    m_pStack->addWidget(m_pHdr);
    m_pStack->addWidget(m_pLut);
    m_pStack->addWidget(m_pEmbedded);
    m_pStack->addWidget(m_pInfo);
    m_pLayout->addWidget(m_pStack);
    SetLayoutEx(m_pLayout);
    return true;
}

void QClassifiedFeaturesWidget::WaitPageReaders() {
    // Each existing reader is waited on in turn.
    if (m_pImageDisplay && m_pImageDisplay->Reader()) m_pImageDisplay->Reader()->wait();
    if (m_pRoi && m_pRoi->Reader()) m_pRoi->Reader()->wait();
    if (m_pLut && m_pLut->Thread()) m_pLut->Thread()->wait();
}

void QClassifiedFeaturesWidget::SetCurCamera(long lCameraID) {
    if (!m_pImageDisplay) return;
    // The image page is prepared before the readers are waited on and before the gateway switches
    // camera.
    m_pImageDisplay->doBeforeChangeCamera();
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    if (!pGateway) return;
    WaitPageReaders();
    // Runs only after the readers are done, so none walks the index while OnSetCameraID rebuilds
    // it.
    pGateway->OnSetCameraID(lCameraID);
}

void QClassifiedFeaturesWidget::UpdateCurrentPage() {
    if (m_pList) ListRowChanged(m_pList->currentRow());
}

void QClassifiedFeaturesWidget::ListRowChanged(int nIndex) {
    if (nIndex == 0) {
        m_nLastRow = 0;
        // A missing page returns early, skipping the stack switch and FitPage.
        if (!m_pImageDisplay) return;
        m_pImageDisplay->UpdateFeatures();
    } else if (nIndex >= 1 && nIndex < kPages) {
        // PageOut is called only when leaving row 0: going from 0 to 3 calls it, from 3 to 4 does
        // not.
        if (m_nLastRow == 0) {
            if (!m_pImageDisplay) return;
            m_pImageDisplay->PageOut();
        }
        m_nLastRow = nIndex;
        switch (nIndex) {
        case 1:
            if (!m_pRoi) return;
            m_pRoi->UpdateFeatures();
            break;
        case 2:
            if (!m_pTrigger) return;
            m_pTrigger->UpdateFeatures();
            break;
        case 3:
            if (!m_pHdr) return;
            m_pHdr->UpdateFeatures();
            break;
        case 4:
            if (!m_pLut) return;
            m_pLut->UpdateFeatures();
            break;
        case 5:
            if (!m_pEmbedded) return;
            m_pEmbedded->UpdateFeatures();
            break;
        default:
            if (!m_pInfo) return;
            m_pInfo->UpdateFeatures();
            break;
        }
    }
    if (m_pStack) m_pStack->setCurrentIndex(nIndex);
    FitPage();
}

void QClassifiedFeaturesWidget::FitPage() {
    QWidget* pPage = m_pStack ? m_pStack->currentWidget() : nullptr;
    if (!pPage) return;
    // 920 wide, or wider where a page filled in by the camera needs it (a long pixel format):
    // the dialog grows then and keeps that width, so that the list and the pages never move
    // when the user switches between them.
    const int nMore = std::max(pPage->minimumSizeHint().width(), pPage->minimumWidth()) - m_pStack->width();
    if (nMore > 0) setFixedWidth(width() + nMore);
}

void QClassifiedFeaturesWidget::EnableList(bool bEnable) {
    if (m_pList) m_pList->setEnabled(bEnable);
}

void QClassifiedFeaturesWidget::closeEvent(QCloseEvent* pEvent) {
    // The image page is paged out on close whatever row is shown.
    if (m_pImageDisplay) m_pImageDisplay->PageOut();
    emit SigClosedWidget();
    pEvent->accept();
}

void QClassifiedFeaturesWidget::changeEvent(QEvent* pEvent) {
    QWidget::changeEvent(pEvent);
    if (pEvent->type() == QEvent::LanguageChange) RefreshWidgetInfo();
}

void QClassifiedFeaturesWidget::RefreshWidgetInfo() {
    // Any missing item, e.g. after a failed InitListWidget, skips the whole refresh.
    for (QListWidgetItem* pItem : m_pItem)
        if (!pItem) return;
    QString title = tr("Features");
    SetTitleText(title);
    for (int row = 0; row < kPages; ++row) m_pItem[row]->setText("   " + PageText(row));
    FitListToTexts();
}

void QClassifiedFeaturesWidget::FitListToTexts() {
    // One width on every page, whatever the pages ask for: as wide as the longest text and a
    // blank after it; the pages take the rest.
    m_pList->ensurePolished();  // its style sheet's font
    // Measured with the font the style sheet set, thanks to ensurePolished above.
    const QFontMetrics fm(m_pList->font());
    int widest = 0;
    for (QListWidgetItem* pItem : m_pItem) widest = std::max(widest, fm.horizontalAdvance(pItem->text()));
    const int margin = m_pList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_pList) + 1;
    // Example: widest text 150, a blank 4 and focus margin 2+1=3 give 150+4+6, plus twice the
    // frame width, which the no-frame settings make 0, so 160.
    m_pList->setFixedWidth(widest + fm.horizontalAdvance(QLatin1Char(' ')) + 2 * margin + 2 * m_pList->frameWidth());
}
