/*
 * Builds the High Dynamic Range page and keeps it in step with the camera through the
 * QClassfiedFeatureManager singleton. A checkable group box holds a heading, a gain control and a
 * shutter control for each of the four HDR images. Every read or write for one image first writes
 * the image index to "HDRSelector", so each access is a select-then-access pair on shared camera
 * state. UpdateFeatures drives each refresh: it derives enabled states from support and lock,
 * mirrors "HDREnable" into the box, then loads each image's range and value. Switching HDR on or
 * writing a gain reloads the whole page; a shutter write does not.
 */
#include "QHDRWidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

#include "FeaturePageLook.h"
#include "QClassfiedFeatureManager.h"
#include "QGroupBoxEx.h"
#include "QSliderSpinCtrl.h"

// Controls, connections and layout are all built here, so the page is complete before
// UpdateFeatures is first called.
QHDRWidget::QHDRWidget(QWidget* parent) : QWidget(parent) {
    featurepage::SetWhiteBackground(this);
    InitWidget();
}

QHDRWidget::~QHDRWidget() = default;

// The steps short-circuit: if a connect fails in InitSlots, InitLayout never runs and no layout is
// installed.
bool QHDRWidget::InitWidget() { return CreatCtrls() && InitSlots() && InitLayout(); }

bool QHDRWidget::CreatCtrls() {
    m_pEnable = new QGroupBoxEx;
    m_pEnable->setCheckable(true);
    // The box is unchecked before InitSlots connects toggled, so this initial state writes nothing
    // to the camera.
    m_pEnable->setChecked(false);
    for (int k = 0; k < kImages; ++k) {
        m_pHeading[k] = featurepage::Caption();
        m_pGainCaption[k] = featurepage::Value();
        m_pGain[k] = new QSliderSpinCtrl(nullptr, 1);
        m_pGain[k]->SetValueName("HDRGain");
        m_pShutterCaption[k] = featurepage::Value();
        m_pShutter[k] = new QSliderSpinCtrl(nullptr, 0);
        m_pShutter[k]->SetValueName("HDRShutter");
    }
    // Labels now exist, so their texts can be filled; the same call is repeated on every language
    // change.
    RefreshWidgetInfo();
    return true;
}

bool QHDRWidget::InitSlots() {
    if (!connect(m_pEnable, SIGNAL(toggled(bool)), this, SLOT(SetHDREnable(bool)))) return false;
    // Both slot tables are indexed by image, so image k's controls reach the slot that writes
    // image k; the entries must stay in this order. The SIGNAL and SLOT strings are matched at run
    // time, and a name that matches nothing makes connect return false, which ends InitSlots.
    const char* const pGainSlots[kImages] = {SLOT(SetHDR1Gain(float)), SLOT(SetHDR2Gain(float)),
                                             SLOT(SetHDR3Gain(float)), SLOT(SetHDR4Gain(float))};
    const char* const pShutterSlots[kImages] = {SLOT(SetHDR1Shuter(float)), SLOT(SetHDR2Shuter(float)),
                                                SLOT(SetHDR3Shuter(float)), SLOT(SetHDR4Shuter(float))};
    for (int k = 0; k < kImages; ++k)
        if (!connect(m_pGain[k], SIGNAL(SigChanged(float)), this, pGainSlots[k]) ||
            !connect(m_pShutter[k], SIGNAL(SigChanged(float)), this, pShutterSlots[k]))
            return false;
    return true;
}

bool QHDRWidget::InitLayout() {
    auto* pColumn = new QVBoxLayout;
    pColumn->setSpacing(10);
    for (int k = 0; k < kImages; ++k) {
        pColumn->addWidget(m_pHeading[k]);
        auto* pCaptions = new QVBoxLayout;
        pCaptions->setSpacing(0);
        pCaptions->addWidget(m_pGainCaption[k]);
        pCaptions->addWidget(m_pShutterCaption[k]);
        auto* pCtrls = new QVBoxLayout;
        pCtrls->setSpacing(0);
        pCtrls->addWidget(m_pGain[k]);
        pCtrls->addWidget(m_pShutter[k]);
        auto* pRow = new QHBoxLayout;
        // The stretch factors of 1 and 4 give the captions one fifth of the row and the controls
        // four fifths.
        pRow->addLayout(pCaptions, 1);
        pRow->addLayout(pCtrls, 4);
        pColumn->addLayout(pRow);
    }
    pColumn->addStretch();
    m_pEnable->setLayout(pColumn);
    auto* pMain = new QHBoxLayout(this);
    pMain->addWidget(m_pEnable);
    return true;
}

void QHDRWidget::RefreshWidgetInfo() {
    // Does nothing until the box and every label exist, so a language change that arrives before
    // the controls are built changes nothing.
    if (!m_pEnable) return;
    for (int k = 0; k < kImages; ++k)
        if (!m_pHeading[k] || !m_pGainCaption[k] || !m_pShutterCaption[k]) return;
    m_pEnable->setTitle(tr("Enable"));
    const QString headings[kImages] = {tr("HDR Image 1"), tr("HDR Image 2"), tr("HDR Image 3"), tr("HDR Image 4")};
    for (int k = 0; k < kImages; ++k) {
        m_pHeading[k]->setText(headings[k]);
        m_pGainCaption[k]->setText(tr("Gain"));
        m_pShutterCaption[k]->setText(tr("Shutter"));
    }
}

void QHDRWidget::changeEvent(QEvent* pEvent) {
    QWidget::changeEvent(pEvent);
    // On LanguageChange the texts are set again, so they follow the newly installed translation.
    if (pEvent->type() == QEvent::LanguageChange) RefreshWidgetInfo();
}

// ---------------------------------------------------------------- camera access

bool QHDRWidget::IsHdrSupport() {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    return pGateway && pGateway->IsFeatureSupport("HDREnable");
}

bool QHDRWidget::IsHdrLocked() {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    return pGateway && pGateway->IsFeatureLocked("HDREnable");
}

int QHDRWidget::ReadHDREnable() {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    int value = 0;
    if (!pGateway || !pGateway->GetBooleanNodePropertyValue("HDREnable", &value)) return -1;
    return value == 1 ? 1 : 0;
}

bool QHDRWidget::IsHDRGainSupport() {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    return pGateway && pGateway->IsFeatureSupport("HDRGain");
}

bool QHDRWidget::IsHDRShuterSupport() {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    // Support under either spelling is enough to keep the shutter controls.
    return pGateway && (pGateway->IsFeatureSupport("HDRShutter") || pGateway->IsFeatureSupport("HDRShuter"));
}

// Image indices 0..3 are written unchanged, so image 0 selects 0 and image 3 selects 3.
bool QHDRWidget::SetHDRSelector(long long nImage) {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    return pGateway && pGateway->SetIntegerNodePropertyValue("HDRSelector", nImage);
}

bool QHDRWidget::GetGain(int nImage, float& fValue, float& fMax, float& fMin) {
    if (!SetHDRSelector(nImage)) return false;
    // SetHDRSelector returns false when Instance() is null, so the singleton is non-null at this
    // point.
    return QClassfiedFeatureManager::Instance()->GetFloatNodePropertyValue("HDRGain", &fValue, &fMax, &fMin);
}

bool QHDRWidget::GetShutter(int nImage, long long& nValue, long long& nMax, long long& nMin) {
    if (!SetHDRSelector(nImage)) return false;
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    // The second spelling is tried only when the read under the first one fails.
    return pGateway->GetIntegerNodePropertyValue("HDRShutter", &nValue, &nMax, &nMin) ||
           pGateway->GetIntegerNodePropertyValue("HDRShuter", &nValue, &nMax, &nMin);
}

void QHDRWidget::EnabledGainCtrl(int nImage, bool bEnable) {
    if (!m_pGainCaption[nImage] || !m_pGain[nImage]) return;
    m_pGainCaption[nImage]->setEnabled(bEnable);
    m_pGain[nImage]->setEnabled(bEnable);
}

void QHDRWidget::EnabledShuterCtrl(int nImage, bool bEnable) {
    if (!m_pShutterCaption[nImage] || !m_pShutter[nImage]) return;
    m_pShutterCaption[nImage]->setEnabled(bEnable);
    m_pShutter[nImage]->setEnabled(bEnable);
}

void QHDRWidget::EnabledHDR(bool bEnable) {
    for (int k = 0; k < kImages; ++k) {
        EnabledGainCtrl(k, bEnable);
        EnabledShuterCtrl(k, bEnable);
    }
}

// Only disables controls and never enables them; enabling is left to EnabledHDR, which
// UpdateFeatures calls first.
void QHDRWidget::UpdateControlVisible() {
    const bool gain = IsHDRGainSupport();
    const bool shutter = IsHDRShuterSupport();
    for (int k = 0; k < kImages; ++k) {
        if (!gain) EnabledGainCtrl(k, false);
        if (!shutter) EnabledShuterCtrl(k, false);
    }
    if (!gain && !shutter) {
        m_pEnable->setEnabled(false);
        // With neither gain nor shutter available, the box and all four headings are greyed as
        // well.
        for (QLabel* pHeading : m_pHeading) pHeading->setEnabled(false);
    }
}

void QHDRWidget::UpdateHDR(int nImage) {
    float fValue = 0, fMax = 0, fMin = 0;
    QSliderSpinCtrl* pGain = m_pGain[nImage];
    pGain->SetUpdateFlage(true);
    if (GetGain(nImage, fValue, fMax, fMin)) {
        pGain->SetRange(fMin, fMax);
        pGain->SetValue(fValue);
    } else {
        // On a failed read this image shows 0 and its gain controls are disabled; the other images
        // are not affected.
        pGain->SetValue(0);
        EnabledGainCtrl(nImage, false);
    }
    pGain->SetUpdateFlage(false);

    long long nValue = 0, nMax = 0, nMin = 0;
    QSliderSpinCtrl* pShutter = m_pShutter[nImage];
    pShutter->SetUpdateFlage(true);
    if (GetShutter(nImage, nValue, nMax, nMin)) {
        // The camera reports the shutter as a 64-bit integer and the control works in float, so a
        // range of 20..1000000 becomes 20.0f..1000000.0f.
        pShutter->SetRange(static_cast<float>(nMin), static_cast<float>(nMax));
        pShutter->SetValue(static_cast<float>(nValue));
    } else {
        pShutter->SetValue(0);
        EnabledShuterCtrl(nImage, false);
    }
    pShutter->SetUpdateFlage(false);
}

void QHDRWidget::UpdateFeatures() {
    if (!m_pEnable) return;
    // The controls are usable only when "HDREnable" is supported and not locked.
    const bool usable = IsHdrSupport() && !IsHdrLocked();
    m_pEnable->setEnabled(usable);
    EnabledHDR(usable);

    const int enabled = ReadHDREnable();
    if (enabled < 0) {
        // A read that failed tells nothing about the camera: the box follows without a write,
        // so HDR is never switched off for it.
        const bool blocked = m_pEnable->blockSignals(true);
        m_pEnable->setChecked(false);
        m_pEnable->blockSignals(blocked);
        EnabledHDR(false);
    } else {
        // Unlike the failed-read branch, this call is not blocked. If it changes the box, toggled
        // reaches SetHDREnable, which writes the same value back. A change to checked also runs
        // UpdateFeatures again once, and that inner pass finds the box already in step.
        m_pEnable->setChecked(enabled == 1);
        EnabledHDR(enabled == 1);
    }
    // The order matters. EnabledHDR sets the broad state, UpdateControlVisible then narrows it,
    // and UpdateHDR disables an image whose read fails. Running these in another order would
    // re-enable controls that should stay disabled.
    UpdateControlVisible();
    // Each UpdateHDR call moves "HDRSelector", so after this loop the selector is left on image 3.
    for (int k = 0; k < kImages; ++k) UpdateHDR(k);
}

// ---------------------------------------------------------------- writes

bool QHDRWidget::SetHDREnable(bool bFlage) {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    if (!pGateway || !pGateway->SetBooleanNodePropertyValue("HDREnable", bFlage ? 1 : 0)) return false;
    // Only switching on reloads the page; switching off returns right after the write.
    if (bFlage) UpdateFeatures();
    return true;
}

bool QHDRWidget::SetGain(int nImage, float fValue) {
    if (!SetHDRSelector(nImage)) return false;
    if (!QClassfiedFeatureManager::Instance()->SetFloatNodePropertyValue("HDRGain", fValue)) return false;
    // The reload reads all four images again, so "HDRSelector" ends on image 3, not on nImage.
    UpdateFeatures();
    return true;
}

bool QHDRWidget::SetShutter(int nImage, float fValue) {
    if (!SetHDRSelector(nImage)) return false;
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    // std::trunc drops the fraction toward zero, so 1234.9 is written as 1234.
    const long long value = static_cast<long long>(std::trunc(fValue));
    // No reload follows a shutter write, unlike a gain write; the fallback spelling is written
    // only when the first write fails.
    if (pGateway->SetIntegerNodePropertyValue("HDRShutter", value)) return true;
    return pGateway->SetIntegerNodePropertyValue("HDRShuter", value);
}
