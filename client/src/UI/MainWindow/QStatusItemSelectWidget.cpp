/*
 * Shows fourteen non-exclusive check boxes that choose which status items are shown, and stores
 * the choice in QLocalCfg as one bit mask. The last box (index kAll) stands for all the others.
 * Construction creates the boxes, sets their texts, loads their states from the stored mask, lays
 * them out and sends every click through the button group to OnBtnClicked. A click updates the All
 * box, writes the mask back and emits SigItemToggled. Item 0 counts only after SetLineCamera has
 * marked a line camera.
 */
#include "QStatusItemSelectWidget.h"

#include <QButtonGroup>
#include <QEvent>
#include <QVBoxLayout>

#include <new>

#include "QCheckBoxEx.h"
#include "QLocalCfg.h"
#include "QKitStyle.h"

// Construction throws std::bad_alloc only when the group's signal cannot be connected, because the
// other init steps always report success; Release first deletes the unparented button group.
QStatusItemSelectWidget::QStatusItemSelectWidget(QWidget* parent) : QWidget(parent) {
    QKitStyle::FillBackground(this, QColor(204, 204, 204));
    if (!InitWidget()) {
        Release();
        throw std::bad_alloc();
    }
}

QStatusItemSelectWidget::~QStatusItemSelectWidget() { Release(); }

// Items 3 and 4 trade bits and every other item keeps its own index: Bandwidth (3) is stored at
// bit 4, value 16, and Resolution (4) at bit 3, value 8.
int QStatusItemSelectWidget::SettingBit(int nIndex) {
    if (nIndex == 3) return 4;
    if (nIndex == 4) return 3;
    return nIndex;
}

QCheckBoxEx* QStatusItemSelectWidget::Box(int nIndex) const {
    return nIndex >= 0 && nIndex < kBoxCount ? m_pBoxes[nIndex] : nullptr;
}

bool QStatusItemSelectWidget::InitWidget() { return InitCtrl() && InitLayout() && InitSignals(); }

bool QStatusItemSelectWidget::InitCtrl() {
    m_pInner = new QWidget(this);
    m_pInner->setStyleSheet("QWidget{background: white;}");
    // The group has no parent, so Release has to delete it; the boxes, the inner widget and the
    // layouts are children of this widget.
    m_pGroup = new QButtonGroup();
    m_pGroup->setExclusive(false);
    for (int i = 0; i < kBoxCount; ++i) {
        m_pBoxes[i] = new QCheckBoxEx(this);
        m_pBoxes[i]->SetIndex(i);
        m_pGroup->addButton(m_pBoxes[i], i);
    }
    // Both calls need the boxes to exist. Loading the stored mask only turns boxes on, because
    // every box starts unchecked.
    RefreshWidgetInfo();
    LoadFromXmlFile();
    return true;
}

bool QStatusItemSelectWidget::InitLayout() {
    m_pInnerLayout = new QVBoxLayout(m_pInner);
    m_pInnerLayout->setContentsMargins(8, 8, 8, 8);
    m_pInnerLayout->setSpacing(15);
    for (QCheckBoxEx* box : m_pBoxes) m_pInnerLayout->addWidget(box);
    m_pLayout = new QVBoxLayout(this);
    m_pLayout->setContentsMargins(2, 2, 2, 2);
    m_pLayout->setSpacing(0);
    m_pLayout->addWidget(m_pInner);
    return true;
}

bool QStatusItemSelectWidget::InitSignals() {
    return connect(m_pGroup, SIGNAL(buttonClicked(int)), this, SLOT(OnBtnClicked(int)));
}

void QStatusItemSelectWidget::Release() {
    QKitStyle::DeleteAndClear(m_pGroup);
}

void QStatusItemSelectWidget::RefreshWidgetInfo() {
    const QString texts[kBoxCount] = {tr("Line Rate"), tr("Acquisition Rate"), tr("Image Number"), tr("Bandwidth"),
                                      tr("Resolution"), tr("Errors"),         tr("Packets Lost"), tr("Display Rate"),
                                      tr("Location"),  tr("RGB"),             tr("YUV"),          tr("Zoom"),
                                      tr("Temperature"), tr("All")};
    for (int i = 0; i < kBoxCount; ++i)
        if (m_pBoxes[i]) m_pBoxes[i]->setText(texts[i]);
}

void QStatusItemSelectWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) RefreshWidgetInfo();
}

bool QStatusItemSelectWidget::IsItemChecked(int nIndex) {
    if (nIndex < 0 || nIndex > kAll) return false;
    // Item 0 reads as unchecked on a camera not marked as a line camera, whatever its box shows.
    if (nIndex == 0 && !m_bLineCamera) return false;
    return m_pBoxes[nIndex] && m_pBoxes[nIndex]->isChecked();
}

void QStatusItemSelectWidget::SetLineCamera(bool bLine) {
    if (m_pBoxes[0]) m_pBoxes[0]->setVisible(bLine);
    m_bLineCamera = bLine;
}

void QStatusItemSelectWidget::LoadFromXmlFile() {
    QLocalCfg* cfg = QLocalCfg::Instance();
    if (!cfg) return;
    m_nValue = cfg->GetStatusShowFlage();
    bool all = true;
    // All and m_bAll come on only when all thirteen item bits are set, item 0's included: a mask
    // of 17 checks Line Rate and Bandwidth and leaves All off.
    for (int i = 0; i < kAll; ++i) {
        const bool set = (m_nValue >> SettingBit(i)) & 1;
        if (set && m_pBoxes[i]) m_pBoxes[i]->setChecked(true);
        all = all && set;
    }
    if (m_pBoxes[kAll]) m_pBoxes[kAll]->setChecked(all);
    m_bAll = all;
}

void QStatusItemSelectWidget::SaveToXmlFile() {
    int value = 0;
    for (int i = 0; i < kAll; ++i)
        if (m_pBoxes[i] && m_pBoxes[i]->isChecked()) value |= 1 << SettingBit(i);
    m_nValue = value;
    if (QLocalCfg* cfg = QLocalCfg::Instance()) cfg->SetStatusShowFlage(value);
}

void QStatusItemSelectWidget::OnBtnClicked(int nIndex) {
    if (nIndex < 0 || nIndex >= kBoxCount || !m_pBoxes[nIndex]) return;
    // Clicking All gives every item All's new state. Clicking an item turns All on unless an item
    // still shown is unchecked, so a hidden item 0 does not hold All off.
    if (nIndex == kAll) {
        const bool on = m_pBoxes[kAll]->isChecked();
        for (int i = 0; i < kAll; ++i) m_pBoxes[i]->setChecked(on);
        m_bAll = on;
    } else {
        m_pBoxes[kAll]->setChecked(true);
        m_bAll = true;
        for (int i = 0; i < kAll; ++i) {
            if (m_pBoxes[i]->isHidden()) continue;
            if (!m_pBoxes[i]->isChecked()) {
                m_pBoxes[kAll]->setChecked(false);
                m_bAll = false;
                break;
            }
        }
    }
    SaveToXmlFile();
    emit SigItemToggled(nIndex, m_pBoxes[nIndex]->isChecked());
}

void QStatusItemSelectWidget::UpdateCheckState() {
    if (!m_pBoxes[kAll]) return;
    // A stored All wins over the single boxes; otherwise All is worked out again, skipping item 0
    // unless the camera is a line camera.
    if (m_bAll) {
        for (QCheckBoxEx* box : m_pBoxes) box->setChecked(true);
        return;
    }
    bool all = true;
    for (int i = 0; i < kAll; ++i) {
        if (i == 0 && !m_bLineCamera) continue;
        if (!m_pBoxes[i]->isChecked()) all = false;
    }
    m_pBoxes[kAll]->setChecked(all);
    m_bAll = all;
}

void QStatusItemSelectWidget::SetAllItemChecked(bool bChecked) {
    for (QCheckBoxEx* box : m_pBoxes)
        if (box) box->setChecked(bChecked);
    m_bAll = bChecked;
}

void QStatusItemSelectWidget::SetItemVisible(int nIndex, bool bVisible) {
    if (nIndex >= 0 && nIndex <= kAll && m_pBoxes[nIndex]) m_pBoxes[nIndex]->setVisible(bVisible);
}
