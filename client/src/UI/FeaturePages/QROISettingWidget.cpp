/*
 * Builds the ROI/Bandwidth page: a rectangle chooser, region, pixel-format and binning lists, four
 * offset/size spin boxes, packet size and delay controls, and read-only image and bandwidth
 * labels. UpdateFeatures refills the lists and starts a QROISettingThread, whose signals fill the
 * controls and record the camera's values as staged members. User edits, the chooser, Center and
 * Maximize change only the controls and those members. OnApply stops playback, writes the staged
 * values in a set order, reports any the camera refused, and reads everything again;
 * OnThreadFinshed re-enables Apply and resumes playback.
 */
#include "QROISettingWidget.h"

#include <QDomElement>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FeaturePageLook.h"
#include "ORXCustomDrawRect.h"
#include "QClassfiedFeatureManager.h"
#include "QFunction.h"
#include "QGroupBoxEx.h"
#include "QPropertyComboBox.h"
#include "QPushButtonEx.h"
#include "QPushButtonExColor.h"
#include "QROISettingThread.h"
#include "QSliderSpinCtrl.h"
#include "QSpinBoxEx.h"
#include "SleepEx.h"

namespace {
// The region and pixel-format lists' width, unless the camera's entries need more.
constexpr int kSelectorWidth = 160;
// Feature names of the four spin boxes, indexed by kLeft, kTop, kWidth and kHeight in the same
// order as the staged table in SpinChanged and the slot table in connectOrDisSignal.
const char* const kSpinFeature[QROISettingWidget::kSpins] = {"OffsetX", "OffsetY", "Width", "Height"};
}

QROISettingWidget::QROISettingWidget(QWidget* parent) : QWidget(parent) {
    featurepage::SetWhiteBackground(this);
    InitWidget();
}

// The thread has no parent, so it is deleted here. Its signals are cut first, so a read that is
// still finishing cannot reach a widget being torn down.
QROISettingWidget::~QROISettingWidget() {
    DisconnetSlots();
    delete m_pThread;
}

// Rounds down to a multiple of the increment, toward negative infinity: 100 with 16 gives 96, and
// −5 with 4 gives −8. An increment of 0 or less leaves the value unchanged.
int QROISettingWidget::adaptiveValueByInc(int nValue, int nInc) {
    if (nInc <= 0) return nValue;
    return static_cast<int>(nInc * std::floor(static_cast<double>(nValue) / nInc));
}

// Short-circuits: once a step returns false, the later steps are not run.
bool QROISettingWidget::InitWidget() { return CreatCtrls() && InitSlots() && InitLayout(); }

bool QROISettingWidget::CreatCtrls() {
    m_pChooser = new ORXCustomDrawRect(10000, 10000);
    m_pChooser->setFixedSize(260, 200);
    m_pRoiOption = new QGroupBoxEx;
    m_pRegionCaption = featurepage::Caption();
    m_pRegion = new QPropertyComboBox;
    m_pRegion->SetNodeName("RegionSelector");
    m_pFormatCaption = featurepage::Caption();
    m_pFormat = new QPropertyComboBox;
    m_pFormat->SetNodeName("PixelFormat");
    // 160 wide, wider where the camera's entries need it ("YUV422_YUYV_Packed").
    for (QPropertyComboBox* pCombo : {m_pRegion, m_pFormat}) {
        pCombo->setFixedHeight(26);
        pCombo->setMinimumWidth(kSelectorWidth);
        pCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        pCombo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    m_pRange = new QGroupBoxEx;
    for (int i = 0; i < kSpins; ++i) {
        m_pSpinCaption[i] = featurepage::Caption();
        m_pSpin[i] = new QSpinBoxEx;
        // The page stages what the boxes hold; Apply writes it.
        m_pSpin[i]->SetValueName(kSpinFeature[i], QValueText::Held);
        // As wide as the camera's largest value needs; the range comes with the camera.
        m_pSpin[i]->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Without keyboard tracking, valueChanged fires when typing ends rather than on each
        // keystroke, so SpinChanged never rounds a half-typed number.
        m_pSpin[i]->setKeyboardTracking(false);
    }
    m_pSpinCaption[kWidth]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pSpinCaption[kHeight]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pCenter = new QPushButtonEx;
    m_pCenter->setFixedSize(90, 30);
    m_pMaximize = new QPushButtonEx;
    m_pMaximize->setFixedSize(120, 30);
    m_pBinningGroup = new QGroupBoxEx;
    m_pBinning = new QPropertyComboBox;
    m_pBinning->SetNodeName("BinningSelector");
    m_pPacketSizeGroup = new QGroupBoxEx;
    m_pPacketSize = new QSliderSpinCtrl(nullptr, 0);
    m_pPacketSize->SetValueName("GevSCPSPacketSize", QValueText::Held);
    m_pPacketDelayGroup = new QGroupBoxEx;
    m_pPacketDelay = new QSliderSpinCtrl(nullptr, 0);
    m_pPacketDelay->SetValueName("GevSCPD", QValueText::Held);
    m_pImageInfo = new QGroupBoxEx;
    for (QLabel*& pCaption : m_pInfoCaption) pCaption = featurepage::Caption();
    m_pMaxSizeValue = featurepage::Value("N/A");
    m_pSizeUnitValue = featurepage::Value("N/A");
    m_pOffsetUnitValue = featurepage::Value("N/A");
    for (QLabel*& pValue : m_pUnfilled) pValue = featurepage::Value("N/A");
    m_pBandwidthInfo = new QGroupBoxEx;
    m_pImageSizeCaption = featurepage::Caption();
    m_pImageSizeValue = featurepage::Value("N/A");
    m_pBandwidthCaption = featurepage::Caption();
    m_pBandwidthValue = featurepage::Value("N/A");
    m_pApply = new QPushButtonExColor;
    m_pApply->setFixedSize(90, 30);
    m_pThread = new QROISettingThread;
    // Sets the captions now. RefreshWidgetInfo returns early only while the Apply button, option
    // group or bandwidth label is missing, and all of them exist by this point.
    RefreshWidgetInfo();
    return true;
}

// Connects or cuts each spin's valueChanged to its slot. Center, Maximize and OnSigDirectDiff
// bracket their programmatic moves with this, so SpinChanged does not react to them.
// Qt::UniqueConnection keeps repeated connects from doubling the slots. The result is false if any
// connect failed; disconnecting always returns true.
bool QROISettingWidget::connectOrDisSignal(bool bConnect) {
    const char* const pSlots[kSpins] = {SLOT(LeftChanged(int)), SLOT(TopChanged(int)), SLOT(WidthChanged(int)),
                                        SLOT(HeightChanged(int))};
    bool ok = true;
    for (int i = 0; i < kSpins; ++i) {
        if (bConnect)
            ok = connect(m_pSpin[i], SIGNAL(valueChanged(int)), this, pSlots[i], Qt::UniqueConnection) && ok;
        else
            disconnect(m_pSpin[i], SIGNAL(valueChanged(int)), this, pSlots[i]);
    }
    return ok;
}

bool QROISettingWidget::InitSlots() {
    QROISettingThread* t = m_pThread;
    // Chained with &&, so the first failed connect leaves every later connection unmade. The
    // thread emits from run() on another thread, so Qt queues these signals and the slots run on
    // the GUI thread in emission order.
    return connect(t, &QROISettingThread::SigRegionSelector, this, &QROISettingWidget::UpdateRegionSelector) &&
           connect(t, &QROISettingThread::SigFormatSelector, this, &QROISettingWidget::UpdateFormatSelector) &&
           connect(t, &QROISettingThread::SigBinningSelector, this, &QROISettingWidget::UpdateBinningSelector) &&
           connect(t, &QROISettingThread::SigROILeft, this, &QROISettingWidget::UpdateROILeft) &&
           connect(t, &QROISettingThread::SigROITop, this, &QROISettingWidget::UpdateROITop) &&
           connect(t, &QROISettingThread::SigROIWidth, this, &QROISettingWidget::UpdateROIWidth) &&
           connect(t, &QROISettingThread::SigROIHeight, this, &QROISettingWidget::UpdateROIHeight) &&
           connect(t, &QROISettingThread::SigPacketSize, this, &QROISettingWidget::UpdatePacketSize) &&
           connect(t, &QROISettingThread::SigPacketDelay, this, &QROISettingWidget::UpdatePacketDelay) &&
           connect(t, &QROISettingThread::SigImageSize, this, &QROISettingWidget::UpdateImageSize) &&
           connect(t, &QROISettingThread::SigImageSizeUnits, this, &QROISettingWidget::UpdateImageSizeUnits) &&
           connect(t, &QROISettingThread::SigImageOffsetUnits, this, &QROISettingWidget::UpdateImageOffsetUnits) &&
           connect(t, &QROISettingThread::SigPixelSize, this, &QROISettingWidget::UpdatePixelSize) &&
           connect(t, &QROISettingThread::SigEstimatedBandWidth, this, &QROISettingWidget::UpdateEmBandWidth) &&
           connect(t, &QROISettingThread::SigFinshed, this, &QROISettingWidget::OnThreadFinshed) &&
           connectOrDisSignal(true) &&
           connect(m_pPacketSize, SIGNAL(SigChanged(float)), this, SLOT(PacketSizeChanged(float))) &&
           connect(m_pPacketDelay, SIGNAL(SigChanged(float)), this, SLOT(PacketDelayChanged(float))) &&
           connect(m_pFormat, SIGNAL(SigPropertyChanged(QString, int, QPropertyComboBox*)), this,
                   SLOT(PixelFormatChanged(QString, int, QPropertyComboBox*))) &&
           connect(m_pBinning, SIGNAL(SigPropertyChanged(QString, int, QPropertyComboBox*)), this,
                   SLOT(BiningChanged(QString, int, QPropertyComboBox*))) &&
           connect(m_pRegion, SIGNAL(SigPropertyChanged(QString, int, QPropertyComboBox*)), this,
                   SLOT(ROISelectorChanged(QString, int, QPropertyComboBox*))) &&
           connect(m_pApply, SIGNAL(clicked()), this, SLOT(OnApply())) &&
           connect(m_pCenter, SIGNAL(clicked()), this, SLOT(OnCenterROI())) &&
           connect(m_pMaximize, SIGNAL(clicked()), this, SLOT(OnMaxImageSize())) &&
           connect(m_pChooser, SIGNAL(SigCurrentRectChange()), this, SLOT(OnSigDirectDiff())) &&
           connect(m_pChooser, SIGNAL(SigUpdateParam(int, int, int, int)), this,
                   SLOT(OnSigUpdateParam(int, int, int, int)));
}

void QROISettingWidget::DisconnetSlots() {
    // Cuts every connection from the thread to this widget; does nothing when the thread was never
    // created.
    if (m_pThread) disconnect(m_pThread, nullptr, this, nullptr);
}

bool QROISettingWidget::InitLayout() {
    auto* pOption = new QVBoxLayout;
    pOption->addWidget(m_pRegionCaption);
    pOption->addWidget(m_pRegion);
    pOption->addWidget(m_pFormatCaption);
    pOption->addWidget(m_pFormat);
    pOption->addStretch();
    m_pRoiOption->setLayout(pOption);

    // Captions close to their boxes: the boxes take the width of a camera's four-digit values.
    auto* pRange = new QGridLayout;
    pRange->setSpacing(10);
    pRange->setHorizontalSpacing(6);
    const int stretches[4] = {1, 3, 1, 3};
    for (int c = 0; c < 4; ++c) pRange->setColumnStretch(c, stretches[c]);
    pRange->addWidget(m_pSpinCaption[kLeft], 0, 0);
    pRange->addWidget(m_pSpin[kLeft], 0, 1);
    pRange->addWidget(m_pSpinCaption[kWidth], 0, 2);
    pRange->addWidget(m_pSpin[kWidth], 0, 3);
    pRange->addWidget(m_pSpinCaption[kTop], 1, 0);
    pRange->addWidget(m_pSpin[kTop], 1, 1);
    pRange->addWidget(m_pSpinCaption[kHeight], 1, 2);
    pRange->addWidget(m_pSpin[kHeight], 1, 3);
    pRange->addWidget(m_pCenter, 2, 0, 1, 2);
    pRange->addWidget(m_pMaximize, 2, 2, 1, 2);
    m_pRange->setLayout(pRange);

    auto* pTop = new QHBoxLayout;
    pTop->setSpacing(10);
    pTop->addWidget(m_pChooser);
    pTop->addWidget(m_pRoiOption);
    pTop->addWidget(m_pRange);

    auto single = [](QGroupBoxEx* pGroup, QWidget* pCtrl) {
        auto* pLayout = new QVBoxLayout;
        pLayout->addWidget(pCtrl);
        pGroup->setLayout(pLayout);
    };
    single(m_pBinningGroup, m_pBinning);
    single(m_pPacketSizeGroup, m_pPacketSize);
    single(m_pPacketDelayGroup, m_pPacketDelay);
    auto* pSmall = new QHBoxLayout;
    pSmall->setSpacing(10);
    pSmall->addWidget(m_pBinningGroup, 1);
    pSmall->addWidget(m_pPacketSizeGroup, 1);
    pSmall->addWidget(m_pPacketDelayGroup, 2);

    auto* pInfo = new QGridLayout;
    pInfo->setSpacing(10);
    const int infoStretch[4] = {2, 1, 2, 1};
    for (int c = 0; c < 4; ++c) pInfo->setColumnStretch(c, infoStretch[c]);
    pInfo->addWidget(m_pInfoCaption[0], 0, 0);
    pInfo->addWidget(m_pMaxSizeValue, 0, 1);
    pInfo->addWidget(m_pInfoCaption[1], 1, 0);
    pInfo->addWidget(m_pSizeUnitValue, 1, 1);
    pInfo->addWidget(m_pInfoCaption[2], 1, 2);
    pInfo->addWidget(m_pOffsetUnitValue, 1, 3);
    // The six placeholders fill rows 2 to 4, two caption/value pairs per row: i = 3 puts caption 6
    // at row 3, column 2, and its value at column 3.
    for (int i = 0; i < 6; ++i) {
        pInfo->addWidget(m_pInfoCaption[3 + i], 2 + i / 2, (i % 2) * 2);
        pInfo->addWidget(m_pUnfilled[i], 2 + i / 2, (i % 2) * 2 + 1);
    }
    m_pImageInfo->setLayout(pInfo);

    auto* pBandwidth = new QGridLayout;
    for (int c = 0; c < 4; ++c) pBandwidth->setColumnStretch(c, infoStretch[c]);
    pBandwidth->addWidget(m_pImageSizeCaption, 0, 0);
    pBandwidth->addWidget(m_pImageSizeValue, 0, 1);
    pBandwidth->addWidget(m_pBandwidthCaption, 0, 2);
    pBandwidth->addWidget(m_pBandwidthValue, 0, 3);
    m_pBandwidthInfo->setLayout(pBandwidth);

    auto* pApply = new QHBoxLayout;
    pApply->addStretch();
    pApply->addWidget(m_pApply);
    pApply->addStretch();

    auto* pMain = new QVBoxLayout(this);
    pMain->setSpacing(20);
    pMain->addLayout(pTop);
    pMain->addLayout(pSmall);
    pMain->addWidget(m_pImageInfo);
    pMain->addWidget(m_pBandwidthInfo);
    pMain->addLayout(pApply);
    pMain->addStretch();
    return true;
}

void QROISettingWidget::RefreshWidgetInfo() {
    // Returns while the controls are not yet built.
    if (!m_pApply || !m_pRoiOption || !m_pBandwidthValue) return;
    m_pRoiOption->setTitle(tr("ROI Option"));
    m_pRegionCaption->setText(tr("ROI"));
    m_pFormatCaption->setText(tr("Pixel Format"));
    m_pRange->setTitle(tr("Range"));
    m_pSpinCaption[kLeft]->setText(tr("Left"));
    m_pSpinCaption[kTop]->setText(tr("Top"));
    m_pSpinCaption[kWidth]->setText(tr("Width"));
    m_pSpinCaption[kHeight]->setText(tr("Height"));
    m_pCenter->setText(tr("Center"));
    m_pMaximize->setText(tr("Maximize"));
    m_pBinningGroup->setTitle(tr("Binning"));
    m_pPacketSizeGroup->setTitle(tr("Packet Size"));
    m_pPacketDelayGroup->setTitle(tr("Packet Delay"));
    m_pImageInfo->setTitle(tr("Image Information"));
    const QString info[9] = {tr("Maximum Image Size:"),
                             tr("Image Size Unit:"),
                             tr("Image Offset Unit:"),
                             tr("Pre color processing subsampling:"),
                             tr("Post color processing subsampling:"),
                             tr("Standard binning:"),
                             tr("Bayer binning:"),
                             tr("Columns:"),
                             tr("Rows:")};
    for (int i = 0; i < 9; ++i) m_pInfoCaption[i]->setText(info[i]);
    m_pBandwidthInfo->setTitle(tr("Bandwidth Information"));
    m_pImageSizeCaption->setText(tr("Image Size:"));
    m_pBandwidthCaption->setText(tr("Estimated Bandwidth:"));
    m_pApply->setText(tr("Apply"));
}

void QROISettingWidget::changeEvent(QEvent* pEvent) {
    QWidget::changeEvent(pEvent);
    // On a language change every caption is set again through tr().
    if (pEvent->type() == QEvent::LanguageChange) RefreshWidgetInfo();
}

// ---------------------------------------------------------------- reading

void QROISettingWidget::UpdateFeatures() {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    // Without the feature manager nothing is read and the page keeps its current state.
    if (!pGateway) return;
    QPropertyComboBox* const combos[3] = {m_pRegion, m_pFormat, m_pBinning};
    const char* const names[3] = {"RegionSelector", "PixelFormat", "BinningSelector"};
    for (int i = 0; i < 3; ++i) {
        // The no-signal flag brackets the clear and refill, as in SetSelector, so the refill does
        // not stage a selection.
        combos[i]->SetNoSigChangedFlage(true);
        combos[i]->clear();
        pGateway->UpdateEnumerationNode(combos[i], names[i]);
        combos[i]->SetNoSigChangedFlage(false);
    }
    // The camera's entries may ask for wider boxes; the page, hidden until now, lays out anew.
    for (QPropertyComboBox* pCombo : {m_pRegion, m_pFormat})
        pCombo->setMinimumWidth(std::max(kSelectorWidth, pCombo->sizeHint().width()));
    layout()->invalidate();
    while (m_pThread->isRunning()) SleepEx(10);
    // The chooser is cleared and both Apply and the list are disabled until OnThreadFinshed, so
    // nothing can be applied from half-filled controls.
    m_pChooser->setCurrentRect(0, 0, 0, 0);
    m_pApply->setEnabled(false);
    emit SigEnableList(false);
    m_pThread->start(QThread::InheritPriority);
}

// Shows the camera's value and stages it, so Apply writes the same value back unless the user
// picks another entry.
void QROISettingWidget::SetSelector(QPropertyComboBox* pCombo, int& nStaged, int nValue, bool bEnabled) {
    pCombo->SetNoSigChangedFlage(true);
    pCombo->SetCurrentSel(QVariant(nValue));
    nStaged = nValue;
    pCombo->SetNoSigChangedFlage(false);
    pCombo->setEnabled(bEnabled);
}

void QROISettingWidget::UpdateRegionSelector(int nSelector, bool bEnabled) {
    SetSelector(m_pRegion, m_nRegion, nSelector, bEnabled);
}
void QROISettingWidget::UpdateFormatSelector(int nSelector, bool bEnabled) {
    SetSelector(m_pFormat, m_nFormat, nSelector, bEnabled);
}
void QROISettingWidget::UpdateBinningSelector(int nSelector, bool bEnabled) {
    SetSelector(m_pBinning, m_nBinning, nSelector, bEnabled);
}

// The range is set before the value, because setValue would otherwise clamp to the previous range.
// setValue emits nothing when the value is unchanged, so SpinChanged is called explicitly to apply
// the rounding and the partner limits in every case.
void QROISettingWidget::UpdateSpin(int nSpin, int nValue, int nMax, int nMin, int nInc, bool bEnable) {
    QSpinBoxEx* pSpin = m_pSpin[nSpin];
    pSpin->setRange(nMin, nMax);
    pSpin->setSingleStep(featurepage::UsableStep(nInc));
    pSpin->setValue(nValue);
    m_pSpinCaption[nSpin]->setEnabled(bEnable);
    pSpin->setEnabled(bEnable);
    SpinChanged(nSpin, nValue);
}

void QROISettingWidget::UpdateROILeft(int v, int max, int min, int inc, bool b) { UpdateSpin(kLeft, v, max, min, inc, b); }
void QROISettingWidget::UpdateROITop(int v, int max, int min, int inc, bool b) { UpdateSpin(kTop, v, max, min, inc, b); }
void QROISettingWidget::UpdateROIWidth(int v, int max, int min, int inc, bool b) {
    UpdateSpin(kWidth, v, max, min, inc, b);
}
void QROISettingWidget::UpdateROIHeight(int v, int max, int min, int inc, bool b) {
    UpdateSpin(kHeight, v, max, min, inc, b);
}

void QROISettingWidget::UpdatePacketSize(int nValue, int nMax, int nMin, int nInc, bool bEnable) {
    // Range before value, as in UpdateSpin; the step comes from the camera's increment through
    // featurepage::UsableStep.
    m_pPacketSize->SetRange(static_cast<float>(nMin), static_cast<float>(nMax));
    m_pPacketSize->SetInc(featurepage::UsableStep(nInc));
    m_pPacketSize->SetValue(static_cast<float>(nValue));
    m_pPacketSize->setEnabled(bEnable);
}

void QROISettingWidget::UpdatePacketDelay(int nValue, int nMax, int nMin, int nInc, bool bEnable) {
    m_pPacketDelay->SetRange(static_cast<float>(nMin), static_cast<float>(nMax));
    m_pPacketDelay->SetInc(featurepage::UsableStep(nInc));
    m_pPacketDelay->SetValue(static_cast<float>(nValue));
    m_pPacketDelay->setEnabled(bEnable);
}

void QROISettingWidget::UpdateImageSize(int nMaxWidth, int nMaxHeight, bool bFailure) {
    m_pMaxSizeValue->setText(bFailure ? QString("N/A") : QString::asprintf("%d*%d", nMaxWidth, nMaxHeight));
    // The stored maxima bound the spins in SpinChanged and drive Center and Maximize. A failed
    // read stores 0, which SpinChanged takes as no limit.
    m_pChooser->setMaxValue(nMaxWidth, nMaxHeight);
    m_nMaxWidth = nMaxWidth;
    m_nMaxHeight = nMaxHeight;
}

void QROISettingWidget::UpdateImageSizeUnits(int nWidthUnit, int nHeightUnit, bool bFailure) {
    m_pSizeUnitValue->setText(bFailure ? QString("N/A") : QString::asprintf("%d(H) %d(V)", nWidthUnit, nHeightUnit));
}

void QROISettingWidget::UpdateImageOffsetUnits(int nOffsetXUnit, int nOffsetYUnit, bool bFailure) {
    m_pOffsetUnitValue->setText(bFailure ? QString("N/A")
                                         : QString::asprintf("%d(H) %d(V)", nOffsetXUnit, nOffsetYUnit));
}

void QROISettingWidget::UpdatePixelSize(int nPixelSize, bool bFailure) {
    m_pImageSizeValue->setText(bFailure ? QString("N/A") : QString::asprintf("%d KB", nPixelSize));
}

void QROISettingWidget::UpdateEmBandWidth(float fValue, bool bFailure) {
    m_pBandwidthValue->setText(bFailure ? QString("N/A") : QString::asprintf("%.2f M", double(fValue)));
}

void QROISettingWidget::OnThreadFinshed() {
    // Pairs with StopPlay in OnApply, and ends the disabled state that UpdateFeatures began.
    if (QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance()) pGateway->RecoverPlay();
    m_pApply->setEnabled(true);
    emit SigEnableList(true);
}

// ---------------------------------------------------------------- staging

void QROISettingWidget::SpinChanged(int nSpin, int nValue) {
    // Staged-value table, indexed the same way as kSpinFeature.
    int* const staged[kSpins] = {&m_nLeft, &m_nTop, &m_nWidth, &m_nHeight};
    *staged[nSpin] = nValue;
    int unit = 0;
    // When the description gives an increment, the value is cut down to a multiple of it: 100 with
    // unit 16 becomes 96. If the spin is connected, setValue re-enters here with 96, which is
    // already a multiple, so the second pass changes nothing.
    if (m_pThread->GetFeatureInc(kSpinFeature[nSpin], unit)) {
        unit = featurepage::UsableStep(unit);
        nValue = unit * (nValue / unit);
        *staged[nSpin] = nValue;
        m_pSpin[nSpin]->setValue(nValue);
    }
    nValue = *staged[nSpin];
    // Each offset caps its size and each size caps its offset, so offset plus size stays within
    // the maximum: a maximum width of 1920 with left 320 leaves width at most 1600. A maximum of 0
    // (unknown) skips both the cap and the chooser update.
    switch (nSpin) {
    case kLeft:
        if (m_nMaxWidth == 0) break;
        m_pSpin[kWidth]->setMaximum(m_nMaxWidth - nValue);
        m_pChooser->setCurrentXOffset(nValue);
        break;
    case kWidth:
        if (m_nMaxWidth == 0) break;
        m_pSpin[kLeft]->setMaximum(m_nMaxWidth - nValue);
        m_pChooser->setCurrentWidth(nValue);
        break;
    case kTop:
        if (m_nMaxHeight == 0) break;
        m_pSpin[kHeight]->setMaximum(m_nMaxHeight - nValue);
        m_pChooser->setCurrentYOffset(nValue);
        break;
    case kHeight:
        if (m_nMaxHeight == 0) break;
        m_pSpin[kTop]->setMaximum(m_nMaxHeight - nValue);
        m_pChooser->setCurrentHeight(nValue);
        break;
    default: break;
    }
}

void QROISettingWidget::LeftChanged(int nValue) { SpinChanged(kLeft, nValue); }
void QROISettingWidget::TopChanged(int nValue) { SpinChanged(kTop, nValue); }
void QROISettingWidget::WidthChanged(int nValue) { SpinChanged(kWidth, nValue); }
void QROISettingWidget::HeightChanged(int nValue) { SpinChanged(kHeight, nValue); }

void QROISettingWidget::OnSigUpdateParam(int nX, int nY, int nWidth, int nHeight) {
    // Values drawn on the chooser are staged directly. Width and height are set first, so the
    // offset caps they impose are in place before the offsets arrive. Each setValue then runs
    // SpinChanged, which may round the staged value down.
    m_nLeft = nX;
    m_nTop = nY;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_pSpin[kWidth]->setValue(nWidth);
    m_pSpin[kHeight]->setValue(nHeight);
    m_pSpin[kLeft]->setValue(nX);
    m_pSpin[kTop]->setValue(nY);
}

// Truncates toward zero, so 1500.7 stages 1500.
void QROISettingWidget::PacketSizeChanged(float fValue) { m_nPacketSize = static_cast<int>(std::trunc(fValue)); }
void QROISettingWidget::PacketDelayChanged(float fValue) { m_nPacketDelay = static_cast<int>(std::trunc(fValue)); }
void QROISettingWidget::PixelFormatChanged(QString, int nValue, QPropertyComboBox*) { m_nFormat = nValue; }
void QROISettingWidget::BiningChanged(QString, int nValue, QPropertyComboBox*) { m_nBinning = nValue; }
void QROISettingWidget::ROISelectorChanged(QString, int nValue, QPropertyComboBox*) { m_nRegion = nValue; }

void QROISettingWidget::OnCenterROI() {
    // The spins are disconnected, so the moves below run no SpinChanged. The centred offset is
    // rounded down to a step above the spin's minimum: a maximum width of 1920 and width 1000 give
    // 460, and with step 16 and minimum 0 that becomes 460 − 12 = 448.
    connectOrDisSignal(false);
    int left = (m_nMaxWidth - m_nWidth) / 2;
    int top = (m_nMaxHeight - m_nHeight) / 2;
    const int leftStep = featurepage::UsableStep(m_pSpin[kLeft]->singleStep());
    const int topStep = featurepage::UsableStep(m_pSpin[kTop]->singleStep());
    left -= (left - m_pSpin[kLeft]->minimum()) % leftStep;
    top -= (top - m_pSpin[kTop]->minimum()) % topStep;
    m_pSpin[kLeft]->setMaximum(left);
    m_pSpin[kTop]->setMaximum(top);
    m_pSpin[kLeft]->setValue(left);
    m_pSpin[kTop]->setValue(top);
    m_pChooser->setCurrentRect(left, top, m_nWidth, m_nHeight);
    connectOrDisSignal(true);
}

void QROISettingWidget::OnMaxImageSize() {
    // Offsets are pinned to a 0..0 range and sizes raised to the maxima. With the spins
    // disconnected, the staged values are set by hand to match.
    connectOrDisSignal(false);
    m_pSpin[kLeft]->setRange(0, 0);
    m_pSpin[kTop]->setRange(0, 0);
    m_pSpin[kWidth]->setMaximum(m_nMaxWidth);
    m_pSpin[kHeight]->setMaximum(m_nMaxHeight);
    m_pSpin[kLeft]->setValue(0);
    m_pSpin[kTop]->setValue(0);
    m_pSpin[kWidth]->setValue(m_nMaxWidth);
    m_pSpin[kHeight]->setValue(m_nMaxHeight);
    m_nLeft = 0;
    m_nTop = 0;
    m_nWidth = m_nMaxWidth;
    m_nHeight = m_nMaxHeight;
    m_pChooser->setCurrentRect(0, 0, m_nMaxWidth, m_nMaxHeight);
    connectOrDisSignal(true);
}

void QROISettingWidget::OnSigDirectDiff() {
    // Turns the chooser's rectangle into spin values. QRect's right and bottom edges are
    // inclusive, hence the +1: left 100 and right 739 give width 640. Each value is rounded down
    // to its spin's step, and the sizes are raised to the spin's minimum and then to the camera's.
    connectOrDisSignal(false);
    const QRect rect = m_pChooser->getCurrentRect();
    const int left = adaptiveValueByInc(rect.left(), m_pSpin[kLeft]->singleStep());
    const int top = adaptiveValueByInc(rect.top(), m_pSpin[kTop]->singleStep());
    int width = adaptiveValueByInc(rect.right() - rect.left() + 1, m_pSpin[kWidth]->singleStep());
    int height = adaptiveValueByInc(rect.bottom() - rect.top() + 1, m_pSpin[kHeight]->singleStep());
    width = std::max(width, m_pSpin[kWidth]->minimum());
    height = std::max(height, m_pSpin[kHeight]->minimum());
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    long long wValue = 0, wMax = 0, wMin = 0, hValue = 0, hMax = 0, hMin = 0;
    // If the camera's Width or Height range cannot be read, the spins keep their values and are
    // reconnected.
    if (!pGateway || !pGateway->GetIntegerNodePropertyValue("Width", &wValue, &wMax, &wMin) ||
        !pGateway->GetIntegerNodePropertyValue("Height", &hValue, &hMax, &hMin)) {
        connectOrDisSignal(true);
        return;
    }
    width = std::max<long long>(width, wMin);
    height = std::max<long long>(height, hMin);
    m_pChooser->setCurrentRect(left, top, width, height);
    // The size caps keep offset plus size within the maximum but never fall below the camera's
    // minimum size. Sizes are set before offsets.
    m_pSpin[kWidth]->setMaximum(std::max<long long>(m_nMaxWidth - left, wMin));
    m_pSpin[kHeight]->setMaximum(std::max<long long>(m_nMaxHeight - top, hMin));
    m_pSpin[kLeft]->setMaximum(left);
    m_pSpin[kTop]->setMaximum(top);
    m_pSpin[kWidth]->setValue(width);
    m_pSpin[kHeight]->setValue(height);
    m_pSpin[kLeft]->setValue(left);
    m_pSpin[kTop]->setValue(top);
    connectOrDisSignal(true);
}

// ---------------------------------------------------------------- apply

bool QROISettingWidget::Refusals::Note(const char* pName, long long nValue, bool bWritten) {
    const QString strName = QLatin1String(pName);
    // A successful write clears any earlier refusal of the same feature, so a retried offset in
    // OnApply leaves no stale entry.
    if (bWritten) {
        names.removeAll(strName);
        details.remove(strName);
        return true;
    }
    // A feature this camera does not have (no binning, no regions) is no refusal.
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    QDomElement element;
    // Only features the description contains are recorded. A failed write to a feature it lacks
    // returns false but adds nothing.
    if (!pGateway->GetDomElementNode(strName, element)) return false;
    char remark[512];
    std::memset(remark, 0, sizeof remark);
    const char* pRemark = pGateway->GetLastErrorRemark(remark, sizeof remark);
    // names keeps the order of first failures for the message; details holds only the latest text
    // for each feature.
    if (!names.contains(strName)) names << strName;
    details[strName] = QROISettingWidget::tr("Node '%1':failed to save value '%2'. %3")
                           .arg(strName)
                           .arg(nValue)
                           .arg(QString::fromUtf8(pRemark ? pRemark : ""));
    return false;
}

bool QROISettingWidget::SetPacketSize(float fValue, Refusals& refusals) {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    const int optimal = pGateway->GetOptimalPacketSize();
    const int value = static_cast<int>(std::trunc(fValue));
    // A GigE camera without the transport layer's name of the feature has the GigE one only.
    QDomElement element;
    const char* pName = pGateway->GetDomElementNode("DeviceStreamChannelPacketSize", element)
                            ? "DeviceStreamChannelPacketSize"
                            : "GevSCPSPacketSize";
    if (!refusals.Note(pName, value, pGateway->SetIntegerNodePropertyValue(pName, value))) return false;
    // Only a value that was written is checked: one more than 500 away from the camera's optimum,
    // say 9000 against 1500, brings up an advice box. A refused write returns false before
    // reaching this check.
    if (value > optimal + 500 || value < optimal - 500)
        QFunction::ShowMessage(this, tr("Recommended PacketSize Value: %1.").arg(optimal), QString(), QString(), 2);
    return true;
}

void QROISettingWidget::OnApply() {
    m_pApply->setEnabled(false);
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    if (!pGateway) return;
    pGateway->StopPlay();
    Refusals refusals;
    // Every write goes through Refusals::Note, which records its success or refusal under the
    // feature's name.
    auto writeInt = [&](const char* pName, long long nValue) {
        return refusals.Note(pName, nValue, pGateway->SetIntegerNodePropertyValue(pName, nValue));
    };
    auto writeEnum = [&](const char* pName, int nValue) {
        return refusals.Note(pName, nValue, pGateway->SetEnumerationNodePropertyValue(pName, nValue));
    };
    // Each offset is written before and after its size. A shrinking offset goes in first, making
    // room for a larger size. An offset the old size leaves no room for is refused on the first
    // write and accepted after the new size; Note then clears the earlier refusal.
    writeInt("OffsetX", m_nLeft);
    writeInt("Width", m_nWidth);
    writeInt("OffsetX", m_nLeft);
    writeInt("OffsetY", m_nTop);
    writeInt("Height", m_nHeight);
    writeInt("OffsetY", m_nTop);
    SetPacketSize(static_cast<float>(m_nPacketSize), refusals);
    writeInt("GevSCPD", m_nPacketDelay);
    writeEnum("BinningSelector", m_nBinning);
    // When the region write succeeds, the offsets and sizes are re-read at once by calling the
    // reader directly on this thread, so the spins show the selected region's values.
    if (writeEnum("RegionSelector", m_nRegion)) m_pThread->UpdateROI();
    writeEnum("PixelFormat", m_nFormat);
    // The read that follows shows the camera's values again: say which the camera kept and why.
    if (!refusals.names.isEmpty()) {
        QStringList lines;
        for (const QString& strName : refusals.names) lines << refusals.details.value(strName);
        QFunction::ShowMessage(this, tr("Failed to set the feature."), lines.join(QLatin1Char('\n')), QString(), 1);
    }
    // Re-reads everything, returning the controls and staged values to what the camera now holds.
    UpdateFeatures();
}
