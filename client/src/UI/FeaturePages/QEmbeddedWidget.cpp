/*
 * Shows one checkbox per embedded-information bit of the camera's FrameSpecInfo_Reg word, plus a
 * last "All" box, and writes the word back when the user clicks. UpdateFeatures probes which items
 * the camera offers by trying each FrameSpecInfoSelector value, then reads the word into m_llInfo
 * and checks the boxes from its bits. Box i below kItems stands for bit i and box kItems is All; a
 * click changes m_llInfo and writes it whole. Boxes are disabled while the camera is shooting or
 * when the word cannot be read.
 */
#include "QEmbeddedWidget.h"
#include "QKitStyle.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QVBoxLayout>

#include "FeaturePageLook.h"
#include "QCheckBoxEx.h"
#include "QClassfiedFeatureManager.h"
#include "QGroupBoxEx.h"

QEmbeddedWidget::QEmbeddedWidget(QWidget* parent) : QWidget(parent) {
    featurepage::SetWhiteBackground(this);
    InitWidget();
}

QEmbeddedWidget::~QEmbeddedWidget() { Release(); }

void QEmbeddedWidget::Release() {
    // The button group has no parent, so it is freed here.
    QKitStyle::DeleteAndClear(m_pGroup);
}

bool QEmbeddedWidget::InitWidget() { return CreatCtrls() && InitSlots() && InitLayout(); }

QString QEmbeddedWidget::BoxText(int nIndex) const {
    switch (nIndex) {
    case 0: return tr("Timestamp");
    case 1: return tr("Gain");
    case 2: return tr("Exposure Time");
    case 3: return tr("Brightness");
    case 4: return tr("White Balance");
    case 5: return tr("Frame Number");
    case 6: return tr("Triggering Number");
    case 7: return tr("Alarm Input/Output");
    case 8: return tr("ROI");
    default: return tr("All");
    }
}

bool QEmbeddedWidget::CreatCtrls() {
    m_pGroupBox = new QGroupBoxEx(tr("Embedded Information"));
    m_pGroup = new QButtonGroup;
    // Non-exclusive, so each box toggles on its own.
    m_pGroup->setExclusive(false);
    // The loop includes index kItems, the All box.
    for (int i = 0; i <= kItems; ++i) {
        m_pBox[i] = new QCheckBoxEx(BoxText(i));
        m_pBox[i]->SetIndex(i);
        m_pGroup->addButton(m_pBox[i], i);
    }
    return true;
}

bool QEmbeddedWidget::InitSlots() {
    // buttonClicked fires only on user clicks, so the setChecked calls in UpdateFeatures never
    // trigger a write.
    return connect(m_pGroup, SIGNAL(buttonClicked(int)), this, SLOT(OnBtnClicked(int)));
}

bool QEmbeddedWidget::InitLayout() {
    m_pGrid = new QGridLayout;
    m_pGrid->setSpacing(10);
    for (int i = 0; i <= kItems; ++i) m_pGrid->addWidget(m_pBox[i], i, 0);
    m_pGroupBox->setLayout(m_pGrid);
    auto* pMain = new QVBoxLayout(this);
    pMain->addWidget(m_pGroupBox);
    pMain->addStretch();
    return true;
}

bool QEmbeddedWidget::GetEmbeddedInfo(long long& llInfo) {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    return pGateway && pGateway->GetIntegerNodePropertyValue("FrameSpecInfo_Reg", &llInfo);
}

int QEmbeddedWidget::GetEmbeddedSlector() {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    int value = 0;
    // A failed read gives 0, so a later restore writes selector 0.
    if (!pGateway || !pGateway->GetEnumerationNodePropertyValue("FrameSpecInfoSelector", &value)) return 0;
    return value;
}

bool QEmbeddedWidget::SetEmbeddedSlector(int nValue) {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    return pGateway && pGateway->SetEnumerationNodePropertyValue("FrameSpecInfoSelector", nValue);
}

void QEmbeddedWidget::UpdateAllItemsVisiable() {
    const int current = GetEmbeddedSlector();
    // An item is shown only when the camera accepts its selector value, e.g. a rejected 4 hides
    // White Balance. The probe writes the selector, so the previous value is written back
    // afterwards.
    for (int i = 0; i < kItems; ++i) m_pBox[i]->setVisible(SetEmbeddedSlector(i));
    m_pBox[kItems]->setVisible(true);
    m_pGrid->update();
    SetEmbeddedSlector(current);
}

void QEmbeddedWidget::UpdateAllItemsEnabled() {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    if (!pGateway) return;
    // All boxes, All included, follow the shooting state.
    const bool enable = !pGateway->IsShotting();
    for (QCheckBoxEx* pBox : m_pBox) pBox->setEnabled(enable);
}

bool QEmbeddedWidget::IsAllItemsChecked() {
    for (int i = 0; i < kItems; ++i)
        if (!m_pBox[i]->isHidden() && !(m_llInfo & (1LL << i))) return false;
    return true;
}

void QEmbeddedWidget::UpdateFeatures() {
    UpdateAllItemsVisiable();
    UpdateAllItemsEnabled();
    long long word = 0;
    if (!GetEmbeddedInfo(word)) {
        // Without the word the camera embeds nothing: a click could write nothing.
        for (QCheckBoxEx* pBox : m_pBox) pBox->setEnabled(false);
        return;
    }
    m_llInfo = word;
    // Box i mirrors bit i of the word read.
    for (int i = 0; i < kItems; ++i) m_pBox[i]->setChecked((m_llInfo & (1LL << i)) != 0);
    m_pBox[kItems]->setChecked(IsAllItemsChecked());
}

bool QEmbeddedWidget::WriteWord() {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    return pGateway && pGateway->SetIntegerNodePropertyValue("FrameSpecInfo_Reg", m_llInfo);
}

bool QEmbeddedWidget::SetItemBit(int nBit, bool bCheck) {
    if (bCheck)
        m_llInfo |= 1LL << nBit;
    else
        m_llInfo &= ~(1LL << nBit);
    const bool ok = WriteWord();
    // The All box is updated only when the write succeeds.
    if (ok) m_pBox[kItems]->setChecked(IsAllItemsChecked());
    return ok;
}

bool QEmbeddedWidget::SetAllCheck(bool b) {
    if (b) {
        // Bits 0 to 3 are always set, bit 4 only when selector 4 is accepted, and bits 5 to 8
        // through 0x1E0, so with white balance unsupported the word gains 0x1EF.
        m_llInfo |= 0x0F;
        const int current = GetEmbeddedSlector();
        if (SetEmbeddedSlector(4)) {
            m_llInfo |= 0x10;
            SetEmbeddedSlector(current);
        } else {
            m_llInfo &= ~0x10LL;
        }
        m_llInfo |= 0x1E0;
    } else {
        // Unchecking clears bits 0 to 8 and leaves higher bits as read.
        m_llInfo &= ~0x1FFLL;
    }
    return WriteWord();
}

void QEmbeddedWidget::OnItemToggled(int nIndex, bool bCheck) {
    switch (nIndex) {
    case 0: SetTimeStampCheck(bCheck); break;
    case 1: SetGainCheck(bCheck); break;
    case 2: SetExposureCheck(bCheck); break;
    case 3: SetBrightnessCheck(bCheck); break;
    case 4: SetWbCheck(bCheck); break;
    case 5: SetFrameRateCheck(bCheck); break;
    case 6: SetExTriggerCount(bCheck); break;
    case 7: SetLineInputOutputCheck(bCheck); break;
    case 8: SetROIPositionCheck(bCheck); break;
    // Index 9 is the All box.
    case 9: SetAllCheck(bCheck); break;
    default: break;
    }
}

void QEmbeddedWidget::OnBtnClicked(int nBtnIndex) {
    if (nBtnIndex < 0 || nBtnIndex > kItems) return;
    if (nBtnIndex == kItems) {
        const bool all = m_pBox[kItems]->isChecked();
        // Every item box takes All's state, hidden ones included; setChecked sends no click, so
        // only SetAllCheck writes.
        for (int i = 0; i < kItems; ++i) m_pBox[i]->setChecked(all);
    } else {
        bool all = true;
        // Here every item box counts, hidden or not.
        for (int i = 0; i < kItems; ++i) all = all && m_pBox[i]->isChecked();
        m_pBox[kItems]->setChecked(all);
    }
    // The clicked box's new state then goes to its handler, which writes the word.
    OnItemToggled(nBtnIndex, m_pBox[nBtnIndex]->isChecked());
}

void QEmbeddedWidget::RefreshWidgetInfo() {
    // Nothing is created yet, so there is nothing to retranslate.
    if (!m_pGroupBox) return;
    m_pGroupBox->setTitle(tr("Embedded Information"));
    for (int i = 0; i <= kItems; ++i)
        if (m_pBox[i]) m_pBox[i]->setText(BoxText(i));
}

void QEmbeddedWidget::changeEvent(QEvent* pEvent) {
    QWidget::changeEvent(pEvent);
    if (pEvent->type() == QEvent::LanguageChange) RefreshWidgetInfo();
}
