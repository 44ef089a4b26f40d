/*
 * Builds the triggering page and moves values between its controls and the camera through the
 * QClassfiedFeatureManager singleton, which each read and write asks for afresh and which may be
 * absent. UpdateFeatures clears and refills the six enumeration boxes, then picks each box's
 * current value and shows the trigger delay, holding each control's flag while it does so. A
 * choice in a box writes that node, and for most boxes the whole page is then read again; the
 * delay is written as a float, with an integer write as the fallback. Ticking the fixed-interval
 * box starts a page timer that fires software triggers only while the camera it was ticked for
 * stays current.
 */
#include "QTriggerWidget.h"
#include "QKitStyle.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "FeaturePageLook.h"
#include "QCheckBoxEx.h"
#include "QClassfiedFeatureManager.h"
#include "QGroupBoxEx.h"
#include "QPropertyComboBox.h"
#include "QPushButtonExColor.h"
#include "QSliderSpinCtrl.h"
#include "QSpinBoxEx.h"

namespace {
// Indexed by Box, so this order must match the enum and the slot table in InitSlots; each combo
// and its group take the same index.
const char* const kNodeNames[QTriggerWidget::kBoxes] = {"TriggerSelector",   "TriggerMode",  "TriggerSource",
                                                        "TriggerActivation", "LineSelector", "LineMode"};
// Upper bound, in milliseconds, both for the interval box and for any period read back from the
// camera.
constexpr int kMaxInterval = 1000000000;
}  // namespace

QTriggerWidget::QTriggerWidget(QWidget* parent) : QWidget(parent) {
    featurepage::SetWhiteBackground(this);
    InitWidget();
}

// Release stops and deletes the timer, the one object here that no layout gives a parent.
QTriggerWidget::~QTriggerWidget() { Release(); }

// Public, so it can also run before the destructor; the null test lets it run when there is no
// timer.
void QTriggerWidget::Release() {
    if (m_pTimer) m_pTimer->stop();
    QKitStyle::DeleteAndClear(m_pTimer);
}

bool QTriggerWidget::InitWidget() {
    // If any step fails, the interval box keeps its default range and value.
    if (!(CreatCtrls() && InitSlots() && InitLayout())) return false;
    // An interval of 0 would fire as fast as the event loop runs: 1 ms is the least. The box
    // starts at the page's period, and saying so is no edit of it.
    const bool blocked = m_pInterval->blockSignals(true);
    m_pInterval->setRange(1, kMaxInterval);
    m_pInterval->setValue(static_cast<int>(m_nPeriod));
    m_pInterval->blockSignals(blocked);
    return true;
}

bool QTriggerWidget::CreatCtrls() {
    // Each combo gets its node name once, here, from kNodeNames at its Box index.
    for (int i = 0; i < kBoxes; ++i) {
        m_pGroup[i] = new QGroupBoxEx;
        m_pCombo[i] = new QPropertyComboBox;
        m_pCombo[i]->SetNodeName(kNodeNames[i]);
    }
    // The extra group at index kBoxes frames the delay, its limits and the software-trigger row.
    m_pGroup[kBoxes] = new QGroupBoxEx;
    m_pDelay = new QSliderSpinCtrl(nullptr, 0);
    m_pDelay->SetValueName("TriggerDelay");
    m_pDelayUnit = new QLabel;
    m_pMinCaption = featurepage::Caption();
    m_pMinValue = featurepage::Value();
    m_pMaxCaption = featurepage::Caption();
    m_pMaxValue = featurepage::Value();
    m_pSoftwareBtn = new QPushButtonExColor;
    m_pSoftwareBtn->setFixedHeight(30);
    m_pFixedInterval = new QCheckBoxEx;
    m_pInterval = new QSpinBoxEx;
    m_pInterval->setFixedHeight(20);
    m_pMsUnit = featurepage::Value();
    // Created without a parent because it sits in no layout; Release deletes it.
    m_pTimer = new QTimer;
    // All the controls it touches exist by now, so the captions are set at once.
    RefreshWidgetInfo();
    return true;
}

bool QTriggerWidget::InitSlots() {
    // Every combo emits the same signal; this table, in Box order, sends each to its own slot.
    const char* const pSlots[kBoxes] = {
        SLOT(SetSelectorChanged(QString, int, QPropertyComboBox*)),
        SLOT(SetModeChanged(QString, int, QPropertyComboBox*)),
        SLOT(SetSourceChanged(QString, int, QPropertyComboBox*)),
        SLOT(SetTriggerActiveChanged(QString, int, QPropertyComboBox*)),
        SLOT(SetLineSelectorChanged(QString, int, QPropertyComboBox*)),
        SLOT(SetLineModeChanged(QString, int, QPropertyComboBox*))};
    // The first connection that fails ends the setup and leaves the later ones unmade.
    for (int i = 0; i < kBoxes; ++i)
        if (!connect(m_pCombo[i], SIGNAL(SigPropertyChanged(QString, int, QPropertyComboBox*)), this, pSlots[i]))
            return false;
    // These slots return bool, and Qt drops that result when they run through a connection.
    return connect(m_pDelay, SIGNAL(SigChanged(float)), this, SLOT(SetTrigDelay(float))) &&
           connect(m_pSoftwareBtn, SIGNAL(clicked()), this, SLOT(OnSoftWareBtn())) &&
           connect(m_pFixedInterval, SIGNAL(stateChanged(int)), this, SLOT(OnCheckAutoTimer(int))) &&
           connect(m_pInterval, SIGNAL(valueChanged(int)), this, SLOT(OnTimerSpinChanged(int))) &&
           connect(m_pTimer, SIGNAL(timeout()), this, SLOT(OnTimerSoftwareTrigger()));
}

bool QTriggerWidget::InitLayout() {
    for (int i = 0; i < kBoxes; ++i) {
        auto* pBoxLayout = new QVBoxLayout;
        pBoxLayout->addWidget(m_pCombo[i]);
        m_pGroup[i]->setLayout(pBoxLayout);
    }
    auto* pRow1 = new QHBoxLayout;
    pRow1->setSpacing(10);
    auto* pRow2 = new QHBoxLayout;
    pRow2->setSpacing(10);
    // Trigger selector, mode and source share the first row; activation, line selector and line
    // mode the second.
    for (int i = 0; i < 3; ++i) pRow1->addWidget(m_pGroup[i]);
    for (int i = 3; i < kBoxes; ++i) pRow2->addWidget(m_pGroup[i]);

    auto* pDelayLine = new QHBoxLayout;
    pDelayLine->addWidget(m_pDelay);
    pDelayLine->addWidget(m_pDelayUnit);
    auto* pLimitLine = new QHBoxLayout;
    pLimitLine->addWidget(m_pMinCaption);
    pLimitLine->addWidget(m_pMinValue);
    pLimitLine->addWidget(m_pMaxCaption);
    pLimitLine->addWidget(m_pMaxValue);
    auto* pSoftLine = new QHBoxLayout;
    pSoftLine->addStretch();
    pSoftLine->addWidget(m_pSoftwareBtn);
    pSoftLine->addWidget(m_pFixedInterval);
    pSoftLine->addWidget(m_pInterval);
    pSoftLine->addWidget(m_pMsUnit);
    auto* pDelayColumn = new QVBoxLayout;
    pDelayColumn->setSpacing(10);
    pDelayColumn->addLayout(pDelayLine);
    pDelayColumn->addLayout(pLimitLine);
    pDelayColumn->addLayout(pSoftLine);
    m_pGroup[kBoxes]->setLayout(pDelayColumn);
    auto* pRow3 = new QHBoxLayout;
    pRow3->setSpacing(10);
    pRow3->addWidget(m_pGroup[kBoxes]);

    // Installing the layout on the page makes the page the parent of every widget placed in it,
    // directly or through a group.
    auto* pMain = new QVBoxLayout(this);
    pMain->setSpacing(20);
    pMain->addLayout(pRow1);
    pMain->addLayout(pRow2);
    pMain->addLayout(pRow3);
    // The stretch keeps the three rows at the top when the page is taller than they need.
    pMain->addStretch();
    return true;
}

void QTriggerWidget::RefreshWidgetInfo() {
    // Does nothing if any control is still missing, so it can run whenever it is called, including
    // from changeEvent.
    for (QGroupBoxEx* pGroup : m_pGroup)
        if (!pGroup) return;
    if (!m_pDelayUnit || !m_pMinCaption || !m_pMaxCaption || !m_pSoftwareBtn || !m_pFixedInterval || !m_pMsUnit ||
        !m_pInterval)
        return;
    m_pGroup[kTriggerSelector]->setTitle(tr("Trigger Option"));
    m_pGroup[kTriggerMode]->setTitle(tr("Trigger Mode"));
    m_pGroup[kTriggerSource]->setTitle(tr("Trigger Source"));
    m_pGroup[kTriggerActivation]->setTitle(tr("Trigger Activation"));
    m_pGroup[kLineSelector]->setTitle(tr("Line Option"));
    m_pGroup[kLineMode]->setTitle(tr("Line Mode"));
    m_pGroup[kBoxes]->setTitle(tr("Trigger Delay"));
    m_pDelayUnit->setText(tr("\u03bcs"));
    m_pMinCaption->setText(tr("Min. Trigger Delay:"));
    m_pMaxCaption->setText(tr("Max. Trigger Delay:"));
    m_pSoftwareBtn->setText(tr("Software Triggering"));
    QKitStyle::FixWidthAtLeast(m_pSoftwareBtn, 126);
    m_pFixedInterval->setText(tr("Fixed Interval"));
    m_pInterval->SetValueName(tr("Fixed Interval"));  // what a period typed but not kept is logged under
    m_pMsUnit->setText(tr("ms"));
}

void QTriggerWidget::changeEvent(QEvent* pEvent) {
    QWidget::changeEvent(pEvent);
    // Every caption above passes through tr(), so a language change redraws them all.
    if (pEvent->type() == QEvent::LanguageChange) RefreshWidgetInfo();
}

// ---------------------------------------------------------------- reads

bool QTriggerWidget::GetEnum(const char* pName, int& nValue) {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    // False when there is no gateway or the read fails; with no gateway nValue is not touched.
    return pGateway && pGateway->GetEnumerationNodePropertyValue(pName, &nValue);
}

// Leaves all three outputs unchanged and returns false when neither read works.
bool QTriggerWidget::GetTriggerDelay(float& fValue, float& fMax, float& fMin) {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    if (!pGateway) return false;
    // The float node is tried first; only if that fails is TriggerDelay read as an integer, e.g.
    // 1500 with limits 10000 and 0 gives 1500.0, 10000.0 and 0.0.
    if (pGateway->GetFloatNodePropertyValue("TriggerDelay", &fValue, &fMax, &fMin)) return true;
    long long value = 0, max = 0, min = 0;
    if (!pGateway->GetIntegerNodePropertyValue("TriggerDelay", &value, &max, &min)) return false;
    fValue = static_cast<float>(value);
    fMax = static_cast<float>(max);
    fMin = static_cast<float>(min);
    return true;
}

bool QTriggerWidget::IsLineModeLocked() {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    // No gateway counts as unlocked.
    return pGateway && pGateway->IsFeatureLocked("LineMode");
}

bool QTriggerWidget::IsSoftWareBtnEnabled() {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    // A locked feature disables the button even when it is supported, and a missing gateway
    // disables it too.
    if (!pGateway || pGateway->IsFeatureLocked("TriggerSoftware")) return false;
    return pGateway->IsFeatureSupport("TriggerSoftware");
}

void QTriggerWidget::EnableSoftWareBtn(bool bEnable) {
    if (!m_pSoftwareBtn || !m_pFixedInterval || !m_pInterval || !m_pMsUnit) return;
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    bool bFlag = false;
    unsigned int nPeriod = 0;
    // Without a gateway bFlag stays false and nPeriod stays 0.
    if (pGateway) pGateway->GetAutoSoftwareTrig(bFlag, nPeriod);
    // A period of 0 (no camera to ask) is no period: the page keeps its own.
    if (nPeriod > 0) m_nPeriod = nPeriod > unsigned(kMaxInterval) ? unsigned(kMaxInterval) : nPeriod;
    // Signals are not blocked here, unlike in StopFixedInterval, so a change of checked state runs
    // OnCheckAutoTimer, which tells the gateway and starts or stops the timer.
    m_pFixedInterval->setChecked(bFlag);
    // Not blocked either, so OnTimerSpinChanged can run and store the shown value as the period.
    m_pInterval->setValue(static_cast<int>(m_nPeriod));
    m_pSoftwareBtn->setEnabled(bEnable);
    m_pFixedInterval->setEnabled(bEnable);
    m_pInterval->setEnabled(bEnable);
    m_pMsUnit->setEnabled(bEnable);
    // With the page enabled, a ticked box leaves only the check box usable, so it can still be
    // unticked; unticked, the button and interval box are usable. With bEnable false all four stay
    // disabled.
    if (bEnable) {
        if (m_pFixedInterval->isChecked()) {
            m_pSoftwareBtn->setEnabled(false);
            m_pInterval->setEnabled(false);
        } else {
            m_pInterval->setEnabled(true);
        }
    }
}

// Rebuilds the lists only; choosing each box's current value is left to UpdateBox.
void QTriggerWidget::UpdateCommboxInfo() {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    for (QPropertyComboBox* pCombo : m_pCombo) {
        // Each box's flag stays set from clearing through refilling and is released only after all
        // six are filled.
        pCombo->SetNoSigChangedFlage(true);
        pCombo->clear();
    }
    // With no gateway every box is left empty.
    if (pGateway)
        for (int i = 0; i < kBoxes; ++i) pGateway->UpdateEnumerationNode(m_pCombo[i], kNodeNames[i]);
    for (QPropertyComboBox* pCombo : m_pCombo) pCombo->SetNoSigChangedFlage(false);
}

void QTriggerWidget::UpdateBox(int nBox, bool (QTriggerWidget::*pGet)(int&)) {
    int value = 0;
    // A failed read leaves the box, the software-button state and the line-mode lock as they were.
    if (!(this->*pGet)(value)) return;
    // Reading the source also re-checks whether TriggerSoftware is supported and unlocked.
    if (nBox == kTriggerSource) EnableSoftWareBtn(IsSoftWareBtnEnabled());
    if (nBox == kLineMode) m_pCombo[kLineMode]->setEnabled(!IsLineModeLocked());
    m_pCombo[nBox]->SetNoSigChangedFlage(true);
    m_pCombo[nBox]->SetCurrentSel(QVariant(value));
    m_pCombo[nBox]->SetNoSigChangedFlage(false);
}

// Each wrapper passes its box and the matching Get member to UpdateBox.
void QTriggerWidget::UpdateTriggerSelector() { UpdateBox(kTriggerSelector, &QTriggerWidget::GetTriggerSelector); }
void QTriggerWidget::UpdateTriggerModeSelector() { UpdateBox(kTriggerMode, &QTriggerWidget::GetTriggerMode); }
void QTriggerWidget::UpdateTriggerSourceSelector() { UpdateBox(kTriggerSource, &QTriggerWidget::GetTriggerSource); }
void QTriggerWidget::UpdateTriggerActSelector() { UpdateBox(kTriggerActivation, &QTriggerWidget::GetTriggerActivation); }
void QTriggerWidget::UpdateLineSelector() { UpdateBox(kLineSelector, &QTriggerWidget::GetLineSelector); }
void QTriggerWidget::UpdateLineMode() { UpdateBox(kLineMode, &QTriggerWidget::GetLineMode); }

// The control is enabled first and disabled again only when the delay cannot be read; the limit
// labels then show "N/A".
void QTriggerWidget::UpdateTriggerDelay() {
    m_pDelay->setEnabled(true);
    float value = 0, max = 0, min = 0;
    if (!GetTriggerDelay(value, max, min)) {
        m_pDelay->setEnabled(false);
        m_pMinValue->setText("N/A");
        m_pMaxValue->setText("N/A");
        return;
    }
    // Showing the camera's delay writes nothing back: a write here would truncate a fractional
    // delay to the control's whole number on every refresh.
    m_pDelay->SetUpdateFlage(true);
    m_pDelay->SetRange(min, max);
    m_pDelay->SetValue(value);
    m_pDelay->SetUpdateFlage(false);
    // "%f" prints six decimals, e.g. a maximum of 1000 shows as "1000.000000".
    m_pMaxValue->setText(QString::asprintf("%f", double(max)));
    m_pMinValue->setText(QString::asprintf("%f", double(min)));
}

void QTriggerWidget::UpdateFeatures() {
    // The lists are refilled before any box's current value is picked from them, and the delay
    // comes last.
    UpdateCommboxInfo();
    UpdateTriggerSelector();
    UpdateTriggerModeSelector();
    UpdateTriggerSourceSelector();
    UpdateTriggerActSelector();
    UpdateLineSelector();
    UpdateLineMode();
    UpdateTriggerDelay();
}

// ---------------------------------------------------------------- writes

bool QTriggerWidget::WriteEnumAndRefresh(const QString& strNodeName, int nValue) {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    // The node name goes to the gateway as Latin-1; on failure nothing is re-read, so the box
    // shows the user's pick until the next UpdateFeatures.
    if (!pGateway || !pGateway->SetEnumerationNodePropertyValue(strNodeName.toLatin1().constData(), nValue))
        return false;
    // One enumeration write can change what the other nodes report, so the whole page is read
    // again.
    UpdateFeatures();
    return true;
}

// These four boxes need nothing beyond the write and the refresh.
bool QTriggerWidget::SetSelectorChanged(QString strNodeName, int nValue, QPropertyComboBox*) {
    return WriteEnumAndRefresh(strNodeName, nValue);
}
bool QTriggerWidget::SetTriggerActiveChanged(QString strNodeName, int nValue, QPropertyComboBox*) {
    return WriteEnumAndRefresh(strNodeName, nValue);
}
bool QTriggerWidget::SetLineSelectorChanged(QString strNodeName, int nValue, QPropertyComboBox*) {
    return WriteEnumAndRefresh(strNodeName, nValue);
}
bool QTriggerWidget::SetLineModeChanged(QString strNodeName, int nValue, QPropertyComboBox*) {
    return WriteEnumAndRefresh(strNodeName, nValue);
}

bool QTriggerWidget::SetSourceChanged(QString strNodeName, int nValue, QPropertyComboBox*) {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    if (!pGateway || !pGateway->SetEnumerationNodePropertyValue(strNodeName.toLatin1().constData(), nValue))
        return false;
    // Runs before the refresh, which checks the button again when it reads the source.
    EnableSoftWareBtn(IsSoftWareBtnEnabled());
    UpdateFeatures();
    return true;
}

bool QTriggerWidget::SetModeChanged(QString strNodeName, int nValue, QPropertyComboBox*) {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    if (!pGateway) return false;
    // The gateway hears of mode 0 before the write, even if the write then fails, and of mode 1
    // only after a successful write and the wait; any other value reaches it not at all.
    if (nValue == 0) pGateway->OnTriggerModeChanged(0);
    if (!pGateway->SetEnumerationNodePropertyValue(strNodeName.toLatin1().constData(), nValue)) return false;
    if (nValue == 1) {
        // The camera needs this long before the first trigger counts; the display waits too.
        const QDateTime written = QDateTime::currentDateTime();
        while (written.msecsTo(QDateTime::currentDateTime()) < 500) {
        }
        pGateway->OnTriggerModeChanged(1);
    }
    // Unlike the other boxes, a mode change is followed by no UpdateFeatures.
    EnableSoftWareBtn(IsSoftWareBtnEnabled());
    return true;
}

// False only with no gateway or when both the float and the integer write fail.
bool QTriggerWidget::SetTrigDelay(float fValue) {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    if (!pGateway) return false;
    if (pGateway->SetFloatNodePropertyValue("TriggerDelay", fValue)) return true;
    // The integer fallback truncates toward zero, e.g. 12.7 is written as 12 and -3.9 as -3.
    return pGateway->SetIntegerNodePropertyValue("TriggerDelay", static_cast<long long>(std::trunc(fValue)));
}

void QTriggerWidget::OnSoftWareBtn() {
    // With no gateway the click does nothing.
    if (QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance())
        pGateway->SetCommandNodePropertyValue("TriggerSoftware");
}

void QTriggerWidget::OnCheckAutoTimer(int) {
    if (!m_pFixedInterval || !m_pInterval || !m_pTimer) return;
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    if (m_pFixedInterval->isChecked()) {
        m_pSoftwareBtn->setEnabled(false);
        m_pInterval->setEnabled(false);
        // The camera ID is taken at the moment of ticking; with no gateway it is -1, and the first
        // tick then stops the timer.
        if (pGateway) pGateway->SetAutoSoftwareTrig(true, m_nPeriod);
        m_lTimerCameraID = pGateway ? pGateway->GetCameraID() : -1;
        // The timer runs at the period held now; a later change to m_nPeriod does not reach the
        // running timer until the box is ticked again.
        if (m_nPeriod > 0) m_pTimer->start(static_cast<int>(m_nPeriod));
    } else {
        m_pSoftwareBtn->setEnabled(true);
        m_pInterval->setEnabled(true);
        if (pGateway) pGateway->SetAutoSoftwareTrig(false, m_nPeriod);
        m_pTimer->stop();
        m_lTimerCameraID = -1;
    }
}

void QTriggerWidget::OnTimerSpinChanged(int nValue) {
    // Zero and negative values are ignored, so m_nPeriod never becomes 0.
    if (nValue > 0) m_nPeriod = static_cast<unsigned int>(nValue);
}

void QTriggerWidget::StopFixedInterval() {
    // Runs from OnTimerSoftwareTrigger when the gateway is gone, the camera changed, or no camera
    // is current.
    m_pTimer->stop();
    m_lTimerCameraID = -1;
    // The box follows without telling any camera: the one it was ticked for is gone or no longer
    // current, and the one now current never asked for it.
    const bool blocked = m_pFixedInterval->blockSignals(true);
    m_pFixedInterval->setChecked(false);
    m_pFixedInterval->blockSignals(blocked);
    m_pSoftwareBtn->setEnabled(true);
    m_pInterval->setEnabled(true);
}

void QTriggerWidget::OnTimerSoftwareTrigger() {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    // Stops on the first tick after a switch, e.g. ticked for camera 3 with camera 5 now current,
    // before any trigger reaches camera 5.
    if (!pGateway || pGateway->GetCameraID() != m_lTimerCameraID || !pGateway->HasCurrentCamera()) {
        StopFixedInterval();
        return;
    }
    // Firing goes through the gateway's own auto-trigger call, not the TriggerSoftware command the
    // button sends.
    pGateway->ExcuteAutoSoftwareTrigger();
}
