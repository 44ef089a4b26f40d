/*
 * A camera settings page with three tabs. The Basic tab holds rows for frame rate, exposure, gain,
 * gamma, brightness, sharpness, hue and saturation, plus a white-balance group. The AOI tab sets
 * the region used by the auto functions, and the Bayer tab picks the interpolation method. Reads
 * run on a QImageDisplayThread, whose per-feature signals reach update slots that set ranges,
 * values, visibility and enabled state. User edits go straight to the QClassfiedFeatureManager
 * singleton and set m_bRefreshPending, which a timer uses to decide on a re-read. UpdateFeatures
 * must run when the page is shown and PageOut when it is left.
 */
#include "QImageDisplayWidget.h"
#include "QKitStyle.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

#include "FeaturePageLook.h"
#include "ORXCustomDrawRect.h"
#include "QCheckBoxEx.h"
#include "QClassfiedFeatureManager.h"
#include "QComboBoxEx.h"
#include "QGroupBoxEx.h"
#include "QImageDisplayThread.h"
#include "QPropertyComboBox.h"
#include "QSliderSpinCtrl.h"
#include "SleepEx.h"

namespace {
// Period of the re-read timer in milliseconds; a tick does work only when a write has set the
// pending flag since the last finished read.
constexpr int kRefreshMs = 2000;
// Horizontal spacing in pixels, shared by the basic grid and the white-balance grid.
constexpr int kColumnGap = 8;
// Node names indexed by AOI slot. The order width, height, offset X, offset Y must match the slot
// constants, because WriteAoi writes kAoiFeature[nAoi].
const char* const kAoiFeature[QImageDisplayWidget::kAois] = {"AutoFunctionAOIWidth", "AutoFunctionAOIHeight",
                                                             "AutoFunctionAOIOffsetX", "AutoFunctionAOIOffsetY"};

// Read-out label shown beside a slider; it shows "0" until the first read replaces the text.
QLabel* ValueLabel() {
    auto* pLabel = new QLabel("0");
    pLabel->setStyleSheet("color:gray");
    pLabel->setFixedHeight(35);
    return pLabel;
}

// Every caller checks the result for null before touching the camera, so a missing manager turns
// reads and writes into no-ops.
QClassfiedFeatureManager* Gateway() { return QClassfiedFeatureManager::Instance(); }
}  // namespace

// The white background is set before the controls are built, so the pages inherit it.
QImageDisplayWidget::QImageDisplayWidget(QWidget* parent) : QWidget(parent) {
    featurepage::SetWhiteBackground(this);
    InitWidget();
}

// Tear-down order matters. The tab signal is cut first, so tab changes during destruction of the
// child QTabWidget cannot reach OnTabChanged, which uses the reader deleted on the next line.
QImageDisplayWidget::~QImageDisplayWidget() {
    if (m_pTabs) disconnect(m_pTabs, SIGNAL(currentChanged(int)), this, SLOT(OnTabChanged(int)));
    QKitStyle::DeleteAndClear(m_pReader);
    if (m_pTimer) m_pTimer->stop();
    // The timer is created without a parent, so it is deleted here rather than by Qt's child
    // cleanup.
    delete m_pTimer;
}

// Rounds down to a multiple of the increment. For example, 1023 with inc 8 gives 8*floor(127.875)
// = 1016, and -5 with inc 4 gives 4*floor(-1.25) = -8. An increment of zero or below returns the
// value unchanged.
int QImageDisplayWidget::adaptiveValueByInc(int nValue, int nInc) {
    if (nInc <= 0) return nValue;
    return static_cast<int>(nInc * std::floor(static_cast<double>(nValue) / nInc));
}

// The && chain short-circuits. Controls must exist before InitSlots connects to them, and the
// layout comes last; the first step that returns false stops the rest.
bool QImageDisplayWidget::InitWidget() { return CreatCtrls() && InitSlots() && InitLayout(); }

bool QImageDisplayWidget::CreatCtrls() {
    // The four tables are indexed by row constant in the order frame rate, exposure, gain, gamma,
    // brightness, sharpness, hue, saturation. The first four rows are written through WriteFloat
    // and the last four through WriteInt.
    const bool floatRow[kRows] = {true, true, true, true, false, false, false, false};
    const char* const comboNode[kRows] = {nullptr, "ExposureAuto", "GainAuto", "GammaSelector",
                                          nullptr, nullptr,        nullptr,    nullptr};
    // No row has both a switch and a combo, which lets InitLayout put either of them in column 4.
    // Frame rate, sharpness, hue and saturation get switches; exposure, gain and gamma get combos.
    const bool hasSwitch[kRows] = {true, false, false, false, false, true, true, true};
    // A typed value the control changes is logged under the feature's name.
    const char* const feature[kRows] = {"AcquisitionFrameRate", "ExposureTime", "Gain", "Gamma",
                                        "Brightness",           "Sharpness",    "Hue",  "Saturation"};
    for (int r = 0; r < kRows; ++r) {
        m_pCaption[r] = featurepage::Caption();
        // The second argument is 1 for the float rows and 0 for the integer rows.
        m_pSlider[r] = new QSliderSpinCtrl(nullptr, floatRow[r] ? 1 : 0);
        m_pSlider[r]->SetValueName(feature[r]);
        m_pValue[r] = ValueLabel();
        // Rows without a switch or combo get no entry here; ShowRow, InitLayout and
        // RefreshWidgetInfo test each pointer before use.
        if (hasSwitch[r]) {
            m_pSwitch[r] = new QCheckBoxEx;
            m_pSwitch[r]->setFixedHeight(35);
        }
        if (comboNode[r]) {
            m_pCombo[r] = new QPropertyComboBox;
            m_pCombo[r]->SetNodeName(comboNode[r]);
            m_pCombo[r]->setFixedHeight(25);
            // The camera fills the list; the box takes the width of its longest entry.
            m_pCombo[r]->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        }
    }
    // Hue and saturation are both marked in hasSwitch, so these pointers exist.
    m_pSwitch[kHue]->setStyleSheet("color:black;font-size:13px;width:60;font-family: Segoe UI;");
    m_pSwitch[kSaturation]->setStyleSheet("color:black;font-size:13px;width:60;font-family: Segoe UI;");

    m_pWbGroup = new QGroupBoxEx;
    // All three channels use the BalanceRatio node; SetWbRatio selects the channel through
    // BalanceRatioSelector before writing.
    for (int c = 0; c < kChannels; ++c) {
        m_pWbCaption[c] = featurepage::Caption();
        m_pWbSlider[c] = new QSliderSpinCtrl(nullptr, 0);
        m_pWbSlider[c]->SetValueName("BalanceRatio");
        m_pWbValue[c] = ValueLabel();
    }
    m_pWbAuto = new QPropertyComboBox;
    m_pWbAuto->SetNodeName("BalanceWhiteAuto");
    m_pWbAuto->setFixedHeight(25);
    m_pWbAuto->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    // 10000 x 10000 is a placeholder extent; GetAOIMaxWidthHeight replaces it with the sensor
    // maximum once the reader reports it.
    m_pChooser = new ORXCustomDrawRect(10000, 10000);
    m_pChooser->setFixedSize(400, 280);
    m_pAoiOptionCaption = featurepage::Caption();
    m_pAoiSelector = new QPropertyComboBox;
    m_pAoiSelector->SetNodeName("AutoFunctionAOISelector");
    m_pAoiSelector->setFixedHeight(25);
    m_pAoiIntensity = new QCheckBoxEx;
    m_pAoiWb = new QCheckBoxEx;
    m_pAoiGroup = new QGroupBoxEx;
    // Same names and order as kAoiFeature, so slider a is labelled with the node that WriteAoi
    // writes for slot a.
    const char* const aoiFeature[kAois] = {"AutoFunctionAOIWidth", "AutoFunctionAOIHeight", "AutoFunctionAOIOffsetX",
                                           "AutoFunctionAOIOffsetY"};
    for (int a = 0; a < kAois; ++a) {
        m_pAoiCaption[a] = featurepage::Caption();
        m_pAoiSlider[a] = new QSliderSpinCtrl(nullptr, 0);
        m_pAoiSlider[a]->SetValueName(aoiFeature[a]);
    }

    m_pInterpolationCaption = featurepage::Caption();
    // Items start with empty text and are named in RefreshWidgetInfo. Their indices 0 to 2 are the
    // values passed to SetBayerInterpolation and read back by UpdateBayerTab.
    m_pInterpolation = new QComboBoxEx(nullptr, COMBOBOX_STYLE(0));
    m_pInterpolation->setFixedHeight(26);
    m_pInterpolation->addItem(QString(), 0);
    m_pInterpolation->addItem(QString(), 1);
    m_pInterpolation->addItem(QString(), 2);

    m_pTabs = new QTabWidget;
    m_pBasicPage = new QWidget;
    m_pAoiPage = new QWidget;
    m_pBayerPage = new QWidget;
    m_pTabs->setStyleSheet(
        "QTabBar::tab{background:white;color:#666666;width:60px;font-size:13px;font-family:Segoe UI;}"
        "QTabBar::tab:selected{color:#2b89e4;}");
    // Reader and timer have no parent; the destructor frees both.
    m_pReader = new QImageDisplayThread;
    m_pTimer = new QTimer;
    // The tabs have not been added yet, so indexOf returns -1 and the tab-text part is skipped;
    // InitLayout names the tabs when it adds them.
    RefreshWidgetInfo();
    return true;
}

// Links each reader signal to its display slot and returns false at the first connect that fails.
// Signals emitted from the reader's run() arrive through Qt's queued delivery, so the slots run on
// the GUI thread. Reread calls made directly on the GUI thread (WriteSelector, SetAOISelector)
// deliver immediately.
bool QImageDisplayWidget::ConnectReader() {
    using T = QImageDisplayThread;
    using W = QImageDisplayWidget;
    T* r = m_pReader;
    return connect(r, &T::SigUpdateFrameRate, this, &W::UpdateFrameRate) &&
           connect(r, &T::SigUpdateResultFrameRate, this, &W::UpdateResultFrameRate) &&
           connect(r, &T::SigVisbledFrameRateCtrls, this, &W::SetVisableFrameRateCtrls) &&
           connect(r, &T::SigEnabledFrameRateCtrls, this, &W::EnabledFrameRateCtrls) &&
           connect(r, &T::SigUpdateExposure, this, &W::UpdateExposure) &&
           connect(r, &T::SigVisbledExposureCtrls, this, &W::SetVisableExposureCtrls) &&
           connect(r, &T::SigVisbledExposureCommbox, this, &W::SetVisableExposureCommbox) &&
           connect(r, &T::SigUpdateExposureMode, this, &W::UpdateExposureMode) &&
           connect(r, &T::SigUpdateExposureSelector, this, &W::UpdateExposureSelector) &&
           connect(r, &T::SigEnabledExposureCtrls, this, &W::EnabledExposureCtrls) &&
           connect(r, &T::SigUpdateGain, this, &W::UpdateGain) &&
           connect(r, &T::SigVisbledGainCtrls, this, &W::SetVisableGainCtrls) &&
           connect(r, &T::SigVisbledGainCommbox, this, &W::SetVisableGainCommbox) &&
           connect(r, &T::SigUpdateGainSelector, this, &W::UpdateGainSelector) &&
           connect(r, &T::SigEnabledGainCtrls, this, &W::EnabledGainCtrls) &&
           connect(r, &T::SigUpdateGamma, this, &W::UpdateGamma) &&
           connect(r, &T::SigVisbledGammaCtrls, this, &W::SetVisableGamma) &&
           connect(r, &T::SigVisbledGammaCommbox, this, &W::SetVisableGammaCommbox) &&
           connect(r, &T::SigUpdateGammaSelector, this, &W::UpdateGammaSelector) &&
           connect(r, &T::SigEnabledGammaCtrls, this, &W::EnabledGammaCtrls) &&
           connect(r, &T::SigUpdateBrightness, this, &W::UpdateBrightness) &&
           connect(r, &T::SigVisbledBrightnessCtrls, this, &W::SetVisableBrightnessCtrls) &&
           connect(r, &T::SigUpdateSharpness, this, &W::UpdateSharpness) &&
           connect(r, &T::SigVisbledSharpnessCtrls, this, &W::SetVisableSharpnessCtrls) &&
           connect(r, &T::SigEnabledSharpnessCtrls, this, &W::EnabledSharpnessCtrls) &&
           connect(r, &T::SigUpdateHue, this, &W::UpdateHue) &&
           connect(r, &T::SigVisbledHueCtrls, this, &W::SetVisableHueCtrls) &&
           connect(r, &T::SigEnabledHueCtrls, this, &W::EnabledHueCtrls) &&
           connect(r, &T::SigUpdateSaturation, this, &W::UpdateSaturation) &&
           connect(r, &T::SigVisbledSaturationCtrls, this, &W::SetVisableSaturationCtrls) &&
           connect(r, &T::SigEnabledSaturationCtrls, this, &W::EnabledSaturationCtrls) &&
           connect(r, &T::SigVisbledWbCtrls, this, &W::SetVisbleWbCtrls) &&
           connect(r, &T::SigUpdateWbSelector, this, &W::UpdateWbSelector) &&
           connect(r, &T::SigUpdateWbRed, this, &W::UpdateWbRed) &&
           connect(r, &T::SigUpdateWbGreen, this, &W::UpdateWbGreen) &&
           connect(r, &T::SigUpdateWbBlue, this, &W::UpdateWbBlue) &&
           connect(r, &T::SigEnabledWbRedCtrls, this, &W::EnabledWbRedCtrls) &&
           connect(r, &T::SigEnabledWbGreenCtrls, this, &W::EnabledWbGreenCtrls) &&
           connect(r, &T::SigEnabledWbBlueCtrls, this, &W::EnabledWbBlueCtrls) &&
           connect(r, &T::SigVisbledAOICtrls, this, &W::SetVisbledAOICtrls) &&
           connect(r, &T::SigAOIMaxWidthHeight, this, &W::GetAOIMaxWidthHeight) &&
           connect(r, &T::SigUpdateAOISelector, this, &W::UpdateAOISelector) &&
           connect(r, &T::SigUpdateAOIUsageIntensity, this, &W::UpdateAOIUsageIntensity) &&
           connect(r, &T::SigUpdateAOIUsageWB, this, &W::UpdateAOIUsageWB) &&
           connect(r, &T::SigAOIUsageIntensityVisible, this, &W::SetAOIUsageIntensityVisiable) &&
           connect(r, &T::SigAOIUsageWBVisible, this, &W::SetAOIUsageWBVisiable) &&
           connect(r, &T::SigAOIUsageIntensityEnable, this, &W::EnabledAOIUsageIntensity) &&
           connect(r, &T::SigAOIUsageWBEnable, this, &W::EnabledAOIUsageWB) &&
           connect(r, &T::SigUpdateAOIWidth, this, &W::UpdateAOIWidth) &&
           connect(r, &T::SigUpdateAOIHeight, this, &W::UpdateAOIHeight) &&
           connect(r, &T::SigUpdateAOIOffsetX, this, &W::UpdateAOIOffsetX) &&
           connect(r, &T::SigUpdateAOIOffsetY, this, &W::UpdateAOIOffsetY) &&
           connect(r, &T::SigFinishedThread, this, &W::OnFinishThread);
}

bool QImageDisplayWidget::InitSlots() {
    using W = QImageDisplayWidget;
    // The three helpers turn the QMetaObject::Connection into bool, so every link can join one &&
    // chain.
    auto slider = [this](QSliderSpinCtrl* p, void (W::*slot)(float)) {
        return bool(connect(p, &QSliderSpinCtrl::SigChanged, this, slot));
    };
    auto check = [this](QCheckBoxEx* p, void (W::*slot)(int)) {
        return bool(connect(p, &QCheckBox::stateChanged, this, slot));
    };
    auto combo = [this](QPropertyComboBox* p, void (W::*slot)(QString, int, QPropertyComboBox*)) {
        return bool(connect(p, &QPropertyComboBox::SigPropertyChanged, this, slot));
    };
    // Reader links come first, then control-to-write links. The interpolation and tab links use
    // string SIGNAL/SLOT, so a name mismatch fails at run time and makes InitWidget return false.
    // The destructor disconnects the tab link in the same string form.
    return ConnectReader() && slider(m_pSlider[kFrameRate], &W::SetFrameRate) &&
           check(m_pSwitch[kFrameRate], &W::SetFrameRateControlEnable) &&
           slider(m_pSlider[kExposure], &W::SetExposure) && slider(m_pSlider[kGain], &W::SetGain) &&
           slider(m_pSlider[kGamma], &W::SetGamma) && slider(m_pSlider[kBrightness], &W::SetBrightness) &&
           slider(m_pSlider[kSharpness], &W::SetSharpness) && check(m_pSwitch[kSharpness], &W::SetSharpnessEnable) &&
           slider(m_pSlider[kHue], &W::SetHue) && check(m_pSwitch[kHue], &W::SetHueEnable) &&
           slider(m_pSlider[kSaturation], &W::SetSaturation) &&
           check(m_pSwitch[kSaturation], &W::SetSaturationEnable) && slider(m_pWbSlider[kRed], &W::SetWbRed) &&
           slider(m_pWbSlider[kGreen], &W::SetWbGreen) && slider(m_pWbSlider[kBlue], &W::SetWbBlue) &&
           combo(m_pCombo[kExposure], &W::SetExposureSelector) && combo(m_pCombo[kGain], &W::SetGainSelector) &&
           combo(m_pCombo[kGamma], &W::SetGammaSelector) && combo(m_pWbAuto, &W::SetWBAutoSelector) &&
           combo(m_pAoiSelector, &W::SetAOISelector) && check(m_pAoiIntensity, &W::SetAOIUsageIntensity) &&
           check(m_pAoiWb, &W::SetAOIUsageWB) && slider(m_pAoiSlider[kAoiWidth], &W::SetAOIWitdh) &&
           slider(m_pAoiSlider[kAoiHeight], &W::SetAOIHeight) &&
           slider(m_pAoiSlider[kAoiOffsetX], &W::SetAOIOffsetX) &&
           slider(m_pAoiSlider[kAoiOffsetY], &W::SetAOIOffsetY) &&
           connect(m_pInterpolation, SIGNAL(currentIndexChanged(int)), this, SLOT(OnInterpolationChanged(int))) &&
           connect(m_pTimer, &QTimer::timeout, this, &W::OnRefreshStatus) &&
           connect(m_pTabs, SIGNAL(currentChanged(int)), this, SLOT(OnTabChanged(int))) &&
           connect(m_pChooser, &ORXCustomDrawRect::SigCurrentRectChange, this, &W::OnSigDirectDiff);
}

// Builds the three tab pages and the main layout; it runs after InitSlots, so the connections are
// already in place when the tabs are added.
bool QImageDisplayWidget::InitLayout() {
    // A gap between the columns: a read-out as wide as its column keeps clear of the list beside it.
    auto* pGrid = new QGridLayout;
    pGrid->setSpacing(0);
    pGrid->setHorizontalSpacing(kColumnGap);
    // Column 1 is given stretch but holds no widget, so it acts as a spacer between caption and
    // slider. The slider column takes 7 of 12 parts.
    const int stretch[5] = {1, 1, 7, 1, 2};
    for (int c = 0; c < 5; ++c) pGrid->setColumnStretch(c, stretch[c]);
    for (int r = 0; r < kRows; ++r) {
        pGrid->addWidget(m_pCaption[r], r, 0);
        pGrid->addWidget(m_pSlider[r], r, 2);
        pGrid->addWidget(m_pValue[r], r, 3);
        // At most one of these two exists per row, so column 4 never holds two widgets.
        if (m_pSwitch[r]) pGrid->addWidget(m_pSwitch[r], r, 4);
        if (m_pCombo[r]) pGrid->addWidget(m_pCombo[r], r, 4);
    }
    auto* pWbGrid = new QGridLayout;
    pWbGrid->setSpacing(0);
    pWbGrid->setHorizontalSpacing(kColumnGap);
    const int wbStretch[5] = {1, 1, 11, 1, 3};
    for (int c = 0; c < 5; ++c) pWbGrid->setColumnStretch(c, wbStretch[c]);
    for (int c = 0; c < kChannels; ++c) {
        pWbGrid->addWidget(m_pWbCaption[c], c, 0);
        pWbGrid->addWidget(m_pWbSlider[c], c, 2);
        pWbGrid->addWidget(m_pWbValue[c], c, 3);
    }
    // The auto white-balance combo sits beside the red row in the group's last column.
    pWbGrid->addWidget(m_pWbAuto, 0, 4);
    m_pWbGroup->setLayout(pWbGrid);
    // The white-balance group takes the row after the last feature row and spans all five columns.
    pGrid->addWidget(m_pWbGroup, kRows, 0, 1, 5);
    auto* pBasic = new QVBoxLayout(m_pBasicPage);
    pBasic->addLayout(pGrid);
    pBasic->addStretch();

    // The stretches of 1 above and 20 below push the chooser and controls toward the top of the
    // page.
    auto* pAoi = new QVBoxLayout(m_pAoiPage);
    pAoi->setSpacing(20);
    pAoi->addStretch(1);
    auto* pChooserRow = new QHBoxLayout;
    pChooserRow->addStretch();
    pChooserRow->addWidget(m_pChooser);
    pChooserRow->addStretch();
    pAoi->addLayout(pChooserRow);
    auto* pOptionRow = new QHBoxLayout;
    pOptionRow->addWidget(m_pAoiOptionCaption);
    pOptionRow->addWidget(m_pAoiSelector);
    pOptionRow->addStretch();
    pAoi->addLayout(pOptionRow);
    auto* pUsageRow = new QHBoxLayout;
    pUsageRow->addWidget(m_pAoiIntensity);
    pUsageRow->addWidget(m_pAoiWb);
    pUsageRow->addStretch();
    pAoi->addLayout(pUsageRow);
    auto* pAoiGrid = new QGridLayout;
    const int aoiStretch[4] = {1, 2, 1, 2};
    for (int c = 0; c < 4; ++c) pAoiGrid->setColumnStretch(c, aoiStretch[c]);
    pAoiGrid->addWidget(m_pAoiCaption[kAoiWidth], 0, 0);
    pAoiGrid->addWidget(m_pAoiSlider[kAoiWidth], 0, 1);
    pAoiGrid->addWidget(m_pAoiCaption[kAoiHeight], 0, 2);
    pAoiGrid->addWidget(m_pAoiSlider[kAoiHeight], 0, 3);
    pAoiGrid->addWidget(m_pAoiCaption[kAoiOffsetX], 1, 0);
    pAoiGrid->addWidget(m_pAoiSlider[kAoiOffsetX], 1, 1);
    pAoiGrid->addWidget(m_pAoiCaption[kAoiOffsetY], 1, 2);
    pAoiGrid->addWidget(m_pAoiSlider[kAoiOffsetY], 1, 3);
    m_pAoiGroup->setLayout(pAoiGrid);
    pAoi->addWidget(m_pAoiGroup);
    pAoi->addStretch(20);

    // The Bayer page has one row: caption and interpolation combo, held at the top by the trailing
    // stretch.
    auto* pBayer = new QVBoxLayout(m_pBayerPage);
    pBayer->addSpacing(7);
    auto* pBayerRow = new QHBoxLayout;
    pBayerRow->setContentsMargins(0, 0, 0, 0);
    pBayerRow->setSpacing(10);
    pBayerRow->addWidget(m_pInterpolationCaption);
    pBayerRow->addWidget(m_pInterpolation);
    pBayerRow->addStretch();
    pBayer->addLayout(pBayerRow);
    pBayer->addStretch();

    // Adding the tabs emits currentChanged before anything is to be read.
    const bool blocked = m_pTabs->blockSignals(true);
    m_pTabs->addTab(m_pBasicPage, tr("Basic"));
    m_pTabs->addTab(m_pAoiPage, tr("AOI"));
    m_pTabs->addTab(m_pBayerPage, tr("Bayer"));
    // Restores whatever blocking state the tab widget had before, rather than forcing it off.
    m_pTabs->blockSignals(blocked);
    auto* pMain = new QVBoxLayout(this);
    pMain->addWidget(m_pTabs);
    return true;
}

// Sets every user-visible string through tr(). It runs at construction and again on each language
// change, so all text lives here and not in CreatCtrls.
void QImageDisplayWidget::RefreshWidgetInfo() {
    // During construction it is called before the tabs and interpolation combo exist only if
    // CreatCtrls is reordered; the guard makes that call do nothing.
    if (!m_pTabs || !m_pInterpolation) return;
    m_pCaption[kFrameRate]->setText(tr("Frame Rate (fps)"));
    m_pCaption[kExposure]->setText(tr("Exposure Time") + QString::fromUtf8("(\u03bcs)"));
    m_pCaption[kGain]->setText(tr("Gain (dB)"));
    m_pCaption[kGamma]->setText(tr("Gamma"));
    m_pCaption[kBrightness]->setText(tr("Brightness"));
    m_pCaption[kSharpness]->setText(tr("Sharpness"));
    m_pCaption[kHue]->setText(tr("Hue"));
    m_pCaption[kSaturation]->setText(tr("Saturation"));
    for (QCheckBoxEx* pSwitch : m_pSwitch)
        if (pSwitch) pSwitch->setText(tr("Enable   "));
    m_pWbGroup->setTitle(tr("White Balance"));
    m_pWbCaption[kRed]->setText(tr("W.B(Red)"));
    m_pWbCaption[kGreen]->setText(tr("W.B(Green)"));
    m_pWbCaption[kBlue]->setText(tr("W.B(Blue)"));
    m_pAoiOptionCaption->setText(tr("AOI Option"));
    m_pAoiIntensity->setText(tr("AOI Usage Intensity"));
    m_pAoiWb->setText(tr("AOI Usage White Balance"));
    m_pAoiCaption[kAoiWidth]->setText(tr("AOI Width"));
    m_pAoiCaption[kAoiHeight]->setText(tr("AOI Height"));
    m_pAoiCaption[kAoiOffsetX]->setText(tr("AOI Offset X"));
    m_pAoiCaption[kAoiOffsetY]->setText(tr("AOI Offset Y"));
    m_pInterpolationCaption->setText(tr("Interpolation Method"));
    m_pInterpolation->setItemText(0, tr("Nearest Neighbor"));
    m_pInterpolation->setItemText(1, tr(" Bilinear"));
    m_pInterpolation->setItemText(2, tr("Hamilton"));
    // Tabs are looked up by page because SetVisbledAOICtrls can remove the AOI tab. That shifts
    // indices, and the removed page gives -1 and is skipped.
    const int basic = m_pTabs->indexOf(m_pBasicPage);
    const int aoi = m_pTabs->indexOf(m_pAoiPage);
    const int bayer = m_pTabs->indexOf(m_pBayerPage);
    if (basic >= 0) m_pTabs->setTabText(basic, tr("Basic"));
    if (aoi >= 0) m_pTabs->setTabText(aoi, tr("AOI"));
    if (bayer >= 0) m_pTabs->setTabText(bayer, tr("Bayer"));
}

// The base handler runs first; only LanguageChange re-translates.
void QImageDisplayWidget::changeEvent(QEvent* pEvent) {
    QWidget::changeEvent(pEvent);
    if (pEvent->type() == QEvent::LanguageChange) RefreshWidgetInfo();
}

// ---------------------------------------------------------------- reading

bool QImageDisplayWidget::UpdateCommboxInfo() {
    // Rebuilds the five enumeration combos from the camera. It returns false without a manager,
    // and nothing is cleared in that case.
    QClassfiedFeatureManager* pGateway = Gateway();
    if (!pGateway) return false;
    QPropertyComboBox* const combos[5] = {m_pCombo[kExposure], m_pCombo[kGain], m_pCombo[kGamma], m_pWbAuto,
                                          m_pAoiSelector};
    // Three passes: all combos are flagged and cleared, then all are filled, then all flags are
    // released. The clear and refill change the current item, and they happen under the same flag
    // that ShowSelection sets for a programmatic pick.
    for (QPropertyComboBox* pCombo : combos) {
        pCombo->SetNoSigChangedFlage(true);
        pCombo->clear();
    }
    for (QPropertyComboBox* pCombo : combos) pGateway->UpdateEnumerationNode(pCombo, pCombo->GetNodeName());
    for (QPropertyComboBox* pCombo : combos) pCombo->SetNoSigChangedFlage(false);
    // Scan type 0 enables the Y offset slider and 1 disables it; any other value leaves it as it
    // was.
    const int scanType = pGateway->GetCamSacnType();
    if (scanType == 0) m_pAoiSlider[kAoiOffsetY]->setEnabled(true);
    if (scanType == 1) m_pAoiSlider[kAoiOffsetY]->setEnabled(false);
    return true;
}

// Entry point when the page is shown: reload the combos, start a read for whichever tab is
// current, then start the 2000 ms re-read timer.
void QImageDisplayWidget::UpdateFeatures() {
    UpdateCommboxInfo();
    OnTabChanged(m_pTabs->currentIndex());
    m_pTimer->start(kRefreshMs);
}

// Stopping the timer ends periodic re-reads; a read already running still finishes and calls
// OnFinishThread.
void QImageDisplayWidget::PageOut() { m_pTimer->stop(); }

// The index argument is unused; the current page decides the read. The chooser rect is cleared so
// a stale region is not shown while the new values load.
void QImageDisplayWidget::OnTabChanged(int) {
    m_pChooser->setCurrentRect(0, 0, 0, 0);
    if (!m_pReader) return;
    while (m_pReader->isRunning()) SleepEx(10);
    // Tabs and the outer list stay disabled until OnFinishThread. The polling loop above blocks
    // the GUI thread in 10 ms steps until the previous run has ended, so start() below always
    // launches a fresh run.
    m_pTabs->setEnabled(false);
    QWidget* pCurrent = m_pTabs->currentWidget();
    // Thread info 0 reads the Basic page, 1 the AOI page, and 2 anything else, including the Bayer
    // page.
    m_pReader->SetThreadInfo(pCurrent == m_pBasicPage ? 0 : pCurrent == m_pAoiPage ? 1 : 2);
    emit SigEnableList(false);
    m_pReader->start(QThread::InheritPriority);
    // The Bayer settings are read here on the GUI thread, alongside the thread run started just
    // above.
    if (pCurrent == m_pBayerPage) UpdateBayerTab();
}

// Runs on each timer tick and does nothing unless a write set the pending flag. It refills the
// combos on the GUI thread, then restarts the reader for the thread info last set by OnTabChanged.
void QImageDisplayWidget::OnRefreshStatus() {
    if (!m_bRefreshPending) return;
    emit SigEnableList(false);
    UpdateCommboxInfo();
    // QThread::start does nothing if the reader is still running, so a tick during a read adds no
    // second run.
    m_pReader->start(QThread::InheritPriority);
}

// Reached when the reader reports it has finished. It clears the pending flag and undoes the
// disabling done in OnTabChanged and OnRefreshStatus.
void QImageDisplayWidget::OnFinishThread() {
    m_bRefreshPending = false;
    m_pTabs->setEnabled(true);
    emit SigEnableList(true);
}

// Both interpolation controls are enabled only when the camera reports a Bayer frame; the stored
// method is shown either way.
void QImageDisplayWidget::UpdateBayerTab() {
    QClassfiedFeatureManager* pGateway = Gateway();
    if (!pGateway) return;
    const bool bayer = pGateway->IsBayerFrame();
    m_pInterpolationCaption->setEnabled(bayer);
    m_pInterpolation->setEnabled(bayer);
    // If the index differs, this emits currentIndexChanged, so OnInterpolationChanged writes the
    // same value back to the manager.
    m_pInterpolation->setCurrentIndex(pGateway->GetBayerInterpolation());
}

// Range is set before value, so the value is placed within the new bounds. The update flag
// brackets both calls, marking them as programmatic. fMax comes before fMin in the parameters, and
// the range call takes them the other way round.
void QImageDisplayWidget::ShowFloat(int nRow, float fValue, float fMax, float fMin, bool bLabel) {
    QSliderSpinCtrl* pSlider = m_pSlider[nRow];
    pSlider->SetUpdateFlage(true);
    pSlider->SetRange(fMin, fMax);
    pSlider->SetValue(fValue);
    pSlider->SetUpdateFlage(false);
    // Two decimals: 12.3456 shows as "12.35". Frame rate passes false because its label shows the
    // resulting rate from UpdateResultFrameRate.
    if (bLabel) m_pValue[nRow]->setText(QString::asprintf("%.2f", double(fValue)));
}

// Integer counterpart of ShowFloat for any slider/label pair, so the white-balance channels can
// use it too; the label shows the plain integer.
void QImageDisplayWidget::ShowInt(QSliderSpinCtrl* pSlider, QLabel* pLabel, int nValue, int nMax, int nMin) {
    pSlider->SetUpdateFlage(true);
    pSlider->SetRange(static_cast<float>(nMin), static_cast<float>(nMax));
    pSlider->SetValue(static_cast<float>(nValue));
    pSlider->SetUpdateFlage(false);
    pLabel->setText(QString::asprintf("%d", nValue));
}

// Hides or shows every part of a row, including its switch or combo when present.
void QImageDisplayWidget::ShowRow(int nRow, bool bVisible) {
    m_pCaption[nRow]->setVisible(bVisible);
    m_pSlider[nRow]->setVisible(bVisible);
    m_pValue[nRow]->setVisible(bVisible);
    if (m_pSwitch[nRow]) m_pSwitch[nRow]->setVisible(bVisible);
    if (m_pCombo[nRow]) m_pCombo[nRow]->setVisible(bVisible);
}

// The switch and combo are left out on purpose, so a disabled row can still be switched back on
// from its own switch.
void QImageDisplayWidget::EnableRow(int nRow, bool bEnable) {
    m_pCaption[nRow]->setEnabled(bEnable);
    m_pSlider[nRow]->setEnabled(bEnable);
    m_pValue[nRow]->setEnabled(bEnable);
}

// The flag keeps the programmatic pick separate from a user choice, which would otherwise reach
// the selector write slots.
void QImageDisplayWidget::ShowSelection(QPropertyComboBox* pCombo, int nValue) {
    pCombo->SetNoSigChangedFlage(true);
    pCombo->SetCurrentSel(QVariant(nValue));
    pCombo->SetNoSigChangedFlage(false);
}

// The switch's own change signal stays live: a camera state other than the switch's is written
// back through the switch's write slot.
void QImageDisplayWidget::SwitchFeedback(int nRow, bool bEnable) {
    // setChecked emits stateChanged only when the state actually changes; the row is enabled or
    // disabled to match either way.
    m_pSwitch[nRow]->setChecked(bEnable);
    EnableRow(nRow, bEnable);
}

// Frame rate shows the settable value on its slider only; its label is left to the resulting rate.
void QImageDisplayWidget::UpdateFrameRate(float v, float max, float min) { ShowFloat(kFrameRate, v, max, min, false); }
// Resulting frame rate reported by the reader, with the same two-decimal format as ShowFloat.
void QImageDisplayWidget::UpdateResultFrameRate(float fValue) {
    m_pValue[kFrameRate]->setText(QString::asprintf("%.2f", double(fValue)));
}
void QImageDisplayWidget::SetVisableFrameRateCtrls(bool b) { ShowRow(kFrameRate, b); }
void QImageDisplayWidget::EnabledFrameRateCtrls(bool b) { SwitchFeedback(kFrameRate, b); }
void QImageDisplayWidget::UpdateExposure(float v, float max, float min) { ShowFloat(kExposure, v, max, min, true); }
void QImageDisplayWidget::SetVisableExposureCtrls(bool b) { ShowRow(kExposure, b); }
void QImageDisplayWidget::SetVisableExposureCommbox(bool b) { m_pCombo[kExposure]->setVisible(b); }
// Mode 1 hides the exposure combo and disables the row; any other mode shows and enables them.
void QImageDisplayWidget::UpdateExposureMode(int nMode) {
    m_pCombo[kExposure]->setVisible(nMode != 1);
    EnableRow(kExposure, nMode != 1);
}
void QImageDisplayWidget::UpdateExposureSelector(int n) { ShowSelection(m_pCombo[kExposure], n); }
void QImageDisplayWidget::EnabledExposureCtrls(bool b) { EnableRow(kExposure, b); }
void QImageDisplayWidget::UpdateGain(float v, float max, float min) { ShowFloat(kGain, v, max, min, true); }
void QImageDisplayWidget::SetVisableGainCtrls(bool b) { ShowRow(kGain, b); }
void QImageDisplayWidget::SetVisableGainCommbox(bool b) { m_pCombo[kGain]->setVisible(b); }
void QImageDisplayWidget::UpdateGainSelector(int n) { ShowSelection(m_pCombo[kGain], n); }
void QImageDisplayWidget::EnabledGainCtrls(bool b) { EnableRow(kGain, b); }
void QImageDisplayWidget::UpdateGamma(float v, float max, float min) { ShowFloat(kGamma, v, max, min, true); }
void QImageDisplayWidget::SetVisableGamma(bool b) { ShowRow(kGamma, b); }
void QImageDisplayWidget::SetVisableGammaCommbox(bool b) { m_pCombo[kGamma]->setVisible(b); }
void QImageDisplayWidget::UpdateGammaSelector(int n) { ShowSelection(m_pCombo[kGamma], n); }
void QImageDisplayWidget::EnabledGammaCtrls(bool b) { EnableRow(kGamma, b); }
void QImageDisplayWidget::UpdateBrightness(int v, int max, int min) {
    ShowInt(m_pSlider[kBrightness], m_pValue[kBrightness], v, max, min);
}
void QImageDisplayWidget::SetVisableBrightnessCtrls(bool b) { ShowRow(kBrightness, b); }
void QImageDisplayWidget::UpdateSharpness(int v, int max, int min) {
    ShowInt(m_pSlider[kSharpness], m_pValue[kSharpness], v, max, min);
}
void QImageDisplayWidget::SetVisableSharpnessCtrls(bool b) { ShowRow(kSharpness, b); }
void QImageDisplayWidget::EnabledSharpnessCtrls(bool b) { SwitchFeedback(kSharpness, b); }
void QImageDisplayWidget::UpdateHue(int v, int max, int min) { ShowInt(m_pSlider[kHue], m_pValue[kHue], v, max, min); }
void QImageDisplayWidget::SetVisableHueCtrls(bool b) { ShowRow(kHue, b); }
void QImageDisplayWidget::EnabledHueCtrls(bool b) { SwitchFeedback(kHue, b); }
void QImageDisplayWidget::UpdateSaturation(int v, int max, int min) {
    ShowInt(m_pSlider[kSaturation], m_pValue[kSaturation], v, max, min);
}
void QImageDisplayWidget::SetVisableSaturationCtrls(bool b) { ShowRow(kSaturation, b); }
void QImageDisplayWidget::EnabledSaturationCtrls(bool b) { SwitchFeedback(kSaturation, b); }

// Hides the group itself as well as each channel and the auto combo.
void QImageDisplayWidget::SetVisbleWbCtrls(bool bVisible) {
    m_pWbGroup->setVisible(bVisible);
    for (int c = 0; c < kChannels; ++c) {
        m_pWbCaption[c]->setVisible(bVisible);
        m_pWbSlider[c]->setVisible(bVisible);
        m_pWbValue[c]->setVisible(bVisible);
    }
    m_pWbAuto->setVisible(bVisible);
}
void QImageDisplayWidget::UpdateWbSelector(int n) { ShowSelection(m_pWbAuto, n); }
// Channel index c selects the slider and label pair; the same index is the selector value in
// SetWbRatio.
void QImageDisplayWidget::ShowWb(int c, int v, int max, int min) { ShowInt(m_pWbSlider[c], m_pWbValue[c], v, max, min); }
void QImageDisplayWidget::UpdateWbRed(int v, int max, int min) { ShowWb(kRed, v, max, min); }
void QImageDisplayWidget::UpdateWbGreen(int v, int max, int min) { ShowWb(kGreen, v, max, min); }
void QImageDisplayWidget::UpdateWbBlue(int v, int max, int min) { ShowWb(kBlue, v, max, min); }
void QImageDisplayWidget::EnableWbChannel(int c, bool b) {
    m_pWbCaption[c]->setEnabled(b);
    m_pWbSlider[c]->setEnabled(b);
    m_pWbValue[c]->setEnabled(b);
}
void QImageDisplayWidget::EnabledWbRedCtrls(bool b) { EnableWbChannel(kRed, b); }
void QImageDisplayWidget::EnabledWbGreenCtrls(bool b) { EnableWbChannel(kGreen, b); }
void QImageDisplayWidget::EnabledWbBlueCtrls(bool b) { EnableWbChannel(kBlue, b); }

// Removal is one-way: a later call with true shows the controls but does not re-add the tab.
// Removing the current tab changes the index, and since signals are not blocked here, OnTabChanged
// runs.
void QImageDisplayWidget::SetVisbledAOICtrls(bool bVisible) {
    if (!bVisible) {
        const int index = m_pTabs->indexOf(m_pAoiPage);
        if (index >= 0) m_pTabs->removeTab(index);
    }
    m_pAoiGroup->setVisible(bVisible);
    m_pAoiOptionCaption->setVisible(bVisible);
    m_pAoiSelector->setVisible(bVisible);
    m_pAoiIntensity->setVisible(bVisible);
    m_pAoiWb->setVisible(bVisible);
    for (int a = 0; a < kAois; ++a) {
        m_pAoiCaption[a]->setVisible(bVisible);
        m_pAoiSlider[a]->setVisible(bVisible);
    }
}

// The stored maxima are the sensor extent used by WriteAoi and OnSigDirectDiff. Until this arrives
// they stay at whatever the header gives them, and WriteAoi skips partner limits while the maximum
// is zero.
void QImageDisplayWidget::GetAOIMaxWidthHeight(int nMaxWidth, int nMaxHeight) {
    m_nMaxWidth = nMaxWidth;
    m_nMaxHeight = nMaxHeight;
    m_pChooser->setMaxValue(nMaxWidth, nMaxHeight);
}

void QImageDisplayWidget::UpdateAOISelector(int n) { ShowSelection(m_pAoiSelector, n); }
// Any nonzero value checks the box. A change of state emits stateChanged, which reaches the usage
// write slot.
void QImageDisplayWidget::UpdateAOIUsageIntensity(int n) { m_pAoiIntensity->setChecked(n != 0); }
void QImageDisplayWidget::UpdateAOIUsageWB(int n) { m_pAoiWb->setChecked(n != 0); }
void QImageDisplayWidget::SetAOIUsageIntensityVisiable(bool b) { m_pAoiIntensity->setVisible(b); }
void QImageDisplayWidget::SetAOIUsageWBVisiable(bool b) { m_pAoiWb->setVisible(b); }
void QImageDisplayWidget::EnabledAOIUsageIntensity(bool b) { m_pAoiIntensity->setEnabled(b); }
void QImageDisplayWidget::EnabledAOIUsageWB(bool b) { m_pAoiWb->setEnabled(b); }

// The value is recorded in m_nAoi first, so OnSigDirectDiff can compare against it. Unlike
// ShowInt, the value here is set after the update flag is released.
void QImageDisplayWidget::ShowAoi(int nAoi, int nValue, int nMax, int nMin, int nInc) {
    m_nAoi[nAoi] = nValue;
    QSliderSpinCtrl* pSlider = m_pAoiSlider[nAoi];
    pSlider->SetUpdateFlage(true);
    pSlider->SetRange(static_cast<float>(nMin), static_cast<float>(nMax));
    pSlider->SetInc(featurepage::UsableStep(nInc));
    pSlider->SetUpdateFlage(false);
    pSlider->SetValue(static_cast<float>(nValue));
}
void QImageDisplayWidget::UpdateAOIWidth(int v, int max, int min, int inc) { ShowAoi(kAoiWidth, v, max, min, inc); }
void QImageDisplayWidget::UpdateAOIHeight(int v, int max, int min, int inc) { ShowAoi(kAoiHeight, v, max, min, inc); }
void QImageDisplayWidget::UpdateAOIOffsetX(int v, int max, int min, int inc) { ShowAoi(kAoiOffsetX, v, max, min, inc); }
void QImageDisplayWidget::UpdateAOIOffsetY(int v, int max, int min, int inc) { ShowAoi(kAoiOffsetY, v, max, min, inc); }

// ---------------------------------------------------------------- writes

void QImageDisplayWidget::WriteFloat(const char* pName, float fValue) {
    // Writes a float node and marks a re-read only when the write succeeds; without a manager
    // nothing happens.
    QClassfiedFeatureManager* pGateway = Gateway();
    if (pGateway && pGateway->SetFloatNodePropertyValue(pName, fValue)) m_bRefreshPending = true;
}

void QImageDisplayWidget::WriteInt(const char* pName, float fValue) {
    QClassfiedFeatureManager* pGateway = Gateway();
    if (pGateway && pGateway->SetIntegerNodePropertyValue(pName, static_cast<long long>(std::trunc(fValue))))
        m_bRefreshPending = true;
}

// Returns whether the boolean write succeeded, so callers change the row's enabled state only for
// a value the camera accepted.
bool QImageDisplayWidget::WriteSwitch(const char* pName, int nState) {
    QClassfiedFeatureManager* pGateway = Gateway();
    if (!pGateway || !pGateway->SetBooleanNodePropertyValue(pName, nState)) return false;
    m_bRefreshPending = true;
    return true;
}

void QImageDisplayWidget::SetFrameRate(float f) { WriteFloat("AcquisitionFrameRate", f); }
// nState is the QCheckBox state, where 0 is unchecked, so any nonzero state enables the row.
void QImageDisplayWidget::SetFrameRateControlEnable(int nState) {
    if (WriteSwitch("AcquisitionFrameRateEnable", nState)) EnabledFrameRateCtrls(nState != 0);
}
void QImageDisplayWidget::SetExposure(float f) { WriteFloat("ExposureTime", f); }
void QImageDisplayWidget::SetGain(float f) { WriteFloat("Gain", f); }
void QImageDisplayWidget::SetGamma(float f) { WriteFloat("Gamma", f); }
void QImageDisplayWidget::SetBrightness(float f) { WriteInt("Brightness", f); }
void QImageDisplayWidget::SetSharpness(float f) { WriteInt("Sharpness", f); }
void QImageDisplayWidget::SetSharpnessEnable(int n) {
    if (WriteSwitch("SharpnessEnable", n)) EnabledSharpnessCtrls(n != 0);
}
void QImageDisplayWidget::SetHue(float f) { WriteInt("Hue", f); }
void QImageDisplayWidget::SetHueEnable(int n) {
    if (WriteSwitch("HueEnable", n)) EnabledHueCtrls(n != 0);
}
void QImageDisplayWidget::SetSaturation(float f) { WriteInt("Saturation", f); }
void QImageDisplayWidget::SetSaturationEnable(int n) {
    if (WriteSwitch("SaturationEnable", n)) EnabledSaturationCtrls(n != 0);
}

// White-balance ratios are written in two steps through one node pair: select the channel, then
// write BalanceRatio. The selector must succeed first, or the ratio goes to the wrong channel.
void QImageDisplayWidget::SetWbRatio(int nChannel, float fValue) {
    QClassfiedFeatureManager* pGateway = Gateway();
    if (!pGateway) return;
    // The channel's array index is the selector value; for green this is
    // SetEnumerationNodePropertyValue("BalanceRatioSelector", kGreen).
    if (!pGateway->SetEnumerationNodePropertyValue("BalanceRatioSelector", nChannel)) {
        char remark[512];
        // The buffer is zeroed, so if the manager writes no remark, the message ends with an empty
        // string.
        std::memset(remark, 0, sizeof remark);
        const char* pRemark = pGateway->GetLastErrorRemark(remark, sizeof remark);
        QMessageBox box(QMessageBox::Information, tr("Failed to set the feature."),
                        tr("Node '%1':failed to save value '%2'. %3")
                            .arg("BalanceRatioSelector")
                            .arg(nChannel)
                            .arg(QString::fromLocal8Bit(pRemark ? pRemark : "")));
        box.setTextFormat(Qt::PlainText);  // the remark may quote the camera's description
        box.exec();
        // The camera still has another channel selected: the ratio would land there.
        return;
    }
    // The ratio is truncated like WriteInt; only a successful write marks a re-read.
    if (pGateway->SetIntegerNodePropertyValue("BalanceRatio", static_cast<long long>(std::trunc(fValue))))
        m_bRefreshPending = true;
}
void QImageDisplayWidget::SetWbRed(float f) { SetWbRatio(kRed, f); }
void QImageDisplayWidget::SetWbGreen(float f) { SetWbRatio(kGreen, f); }
void QImageDisplayWidget::SetWbBlue(float f) { SetWbRatio(kBlue, f); }

// Shared write path for the exposure, gain, gamma and auto white-balance combos: write the
// enumeration, then have the reader re-read the matching group at once. The node name is converted
// to Latin-1 for the manager call.
void QImageDisplayWidget::WriteSelector(const QString& strNodeName, int nValue,
                                        void (QImageDisplayThread::*pReread)()) {
    QClassfiedFeatureManager* pGateway = Gateway();
    if (!pGateway) return;
    // The write's result is not checked, so the group is re-read and the re-read marked pending
    // even when the camera refused the value.
    pGateway->SetEnumerationNodePropertyValue(strNodeName.toLatin1().constData(), nValue);
    // A group read on this thread must not overlap the reader's own reads of the camera.
    m_pReader->wait();
    (m_pReader->*pReread)();
    // Marks the timer's next tick to re-read the whole page, since a selector can change other
    // features' values or ranges.
    m_bRefreshPending = true;
}

void QImageDisplayWidget::SetExposureSelector(QString strNodeName, int nValue, QPropertyComboBox*) {
    WriteSelector(strNodeName, nValue, &QImageDisplayThread::UpdateExposure);
}
void QImageDisplayWidget::SetGainSelector(QString strNodeName, int nValue, QPropertyComboBox*) {
    WriteSelector(strNodeName, nValue, &QImageDisplayThread::UpdateGain);
}
void QImageDisplayWidget::SetGammaSelector(QString strNodeName, int nValue, QPropertyComboBox*) {
    WriteSelector(strNodeName, nValue, &QImageDisplayThread::UpdateGamma);
}
void QImageDisplayWidget::SetWBAutoSelector(QString strNodeName, int nValue, QPropertyComboBox*) {
    WriteSelector(strNodeName, nValue, &QImageDisplayThread::UpdateWb);
}

// Writes the AOI selector, then re-reads the AOI group on the GUI thread after the reader's
// current run ends.
void QImageDisplayWidget::SetAOISelector(QString strNodeName, int nValue, QPropertyComboBox*) {
    QClassfiedFeatureManager* pGateway = Gateway();
    if (!pGateway) return;
    if (pGateway->SetEnumerationNodePropertyValue(strNodeName.toLatin1().constData(), nValue)) {
        // Each selector value has its own region. After a successful switch, the chooser goes back
        // to the placeholder extent and an empty rect until the re-read reports the new maxima and
        // values.
        m_pChooser->setMaxValue(10000, 10000);
        m_pChooser->setCurrentRect(0, 0, 0, 0);
    }
    m_pReader->wait();
    m_pReader->UpdateAOI();
    m_bRefreshPending = false;
}

void QImageDisplayWidget::SetAOIUsage(const char* pName, int nState) {
    QClassfiedFeatureManager* pGateway = Gateway();
    if (!pGateway || pGateway->SetBooleanNodePropertyValue(pName, nState)) return;
    m_pReader->wait();
    m_pReader->UpdateAOI();
    m_bRefreshPending = true;
}
void QImageDisplayWidget::SetAOIUsageIntensity(int n) { SetAOIUsage("AutoFunctionAOIUsageIntensity", n); }
void QImageDisplayWidget::SetAOIUsageWB(int n) { SetAOIUsage("AutoFunctionAOIUsageWhiteBalance", n); }

// Called when an AOI slider changes. It records the value, limits the same-axis partner so offset
// + size fits the sensor, mirrors the value in the chooser, then writes the node.
void QImageDisplayWidget::WriteAoi(int nAoi, float fValue) {
    QClassfiedFeatureManager* pGateway = Gateway();
    if (!pGateway) return;
    const int value = static_cast<int>(std::trunc(fValue));
    m_nAoi[nAoi] = value;
    // Width and X offset share the sensor width; height and Y offset share the height.
    const bool horizontal = nAoi == kAoiWidth || nAoi == kAoiOffsetX;
    const int max = horizontal ? m_nMaxWidth : m_nMaxHeight;
    // Before the sensor extent is known the maximum is zero, so no partner limit or chooser update
    // is done, but the node is still written.
    if (max != 0) {
        // Size and offset of one axis share the sensor: each limits the other.
        static const int partner[kAois] = {kAoiOffsetX, kAoiOffsetY, kAoiWidth, kAoiHeight};
        QSliderSpinCtrl* pPartner = m_pAoiSlider[partner[nAoi]];
        pPartner->SetUpdateFlage(true);
        // Example: with a maximum width of 1920, setting width to 1280 caps the X offset slider at
        // 640.
        pPartner->SetMaxValue(max - value);
        pPartner->SetUpdateFlage(false);
        switch (nAoi) {
        case kAoiWidth: m_pChooser->setCurrentWidth(value); break;
        case kAoiHeight: m_pChooser->setCurrentHeight(value); break;
        case kAoiOffsetX: m_pChooser->setCurrentXOffset(value); break;
        default: m_pChooser->setCurrentYOffset(value); break;
        }
    }
    // The write result is ignored and no re-read is marked.
    pGateway->SetIntegerNodePropertyValue(kAoiFeature[nAoi], value);
}
void QImageDisplayWidget::SetAOIWitdh(float f) { WriteAoi(kAoiWidth, f); }
void QImageDisplayWidget::SetAOIHeight(float f) { WriteAoi(kAoiHeight, f); }
void QImageDisplayWidget::SetAOIOffsetX(float f) { WriteAoi(kAoiOffsetX, f); }
void QImageDisplayWidget::SetAOIOffsetY(float f) { WriteAoi(kAoiOffsetY, f); }

// Handles a region drawn on the chooser. The rect is snapped to each slider's increment, written
// back to the chooser, and pushed into the sliders; then each axis is set again in an order that
// keeps offset + size on the sensor.
void QImageDisplayWidget::OnSigDirectDiff() {
    for (QSliderSpinCtrl* pSlider : m_pAoiSlider) pSlider->SetUpdateFlage(true);
    const QRect rect = m_pChooser->getCurrentRect();
    // Offsets are rounded down to their slider's increment: a left edge of 13 with inc 4 gives x =
    // 12.
    const int x = adaptiveValueByInc(rect.left(), m_pAoiSlider[kAoiOffsetX]->inc());
    const int y = adaptiveValueByInc(rect.top(), m_pAoiSlider[kAoiOffsetY]->inc());
    // QRect::right() is left + width - 1, so +1 gives the true width. A rect from 13 to 652 gives
    // 640, kept as is with inc 4.
    int width = adaptiveValueByInc(rect.right() - rect.left() + 1, m_pAoiSlider[kAoiWidth]->inc());
    int height = adaptiveValueByInc(rect.bottom() - rect.top() + 1, m_pAoiSlider[kAoiHeight]->inc());
    // Rounding down can drop below the slider minimum, so width and height are raised back to it.
    width = std::max(width, m_pAoiSlider[kAoiWidth]->minValue());
    height = std::max(height, m_pAoiSlider[kAoiHeight]->minValue());
    // The chooser shows the snapped rect, so the drawn box matches the values that go to the
    // camera.
    m_pChooser->setCurrentRect(x, y, width, height);
    m_pAoiSlider[kAoiWidth]->SetMaxValue(m_nMaxWidth - x);
    m_pAoiSlider[kAoiHeight]->SetMaxValue(m_nMaxHeight - y);
    m_pAoiSlider[kAoiOffsetX]->SetMaxValue(x);
    m_pAoiSlider[kAoiOffsetY]->SetMaxValue(y);
    m_pAoiSlider[kAoiWidth]->SetValue(static_cast<float>(width));
    m_pAoiSlider[kAoiHeight]->SetValue(static_cast<float>(height));
    m_pAoiSlider[kAoiOffsetX]->SetValue(static_cast<float>(x));
    m_pAoiSlider[kAoiOffsetY]->SetValue(static_cast<float>(y));
    for (QSliderSpinCtrl* pSlider : m_pAoiSlider) pSlider->SetUpdateFlage(false);
    // The drawn region reaches the camera whole, offsets as well as sizes. Per axis, the value
    // that shrinks goes first, so that offset + size stays on the sensor after every write.
    const int oldWidth = m_nAoi[kAoiWidth], oldHeight = m_nAoi[kAoiHeight];
    auto show = [this](int nAoi, int nValue) { m_pAoiSlider[nAoi]->SetValue(static_cast<float>(nValue)); };
    // Example on a 1280-wide sensor, with old width 1000 at X 0 and new width 600 at X 600: width
    // shrinks, so width goes first. 0 + 600 fits, then 600 + 600 = 1200 fits. Setting the offset
    // first would give 600 + 1000, which is off the sensor.
    if (width <= oldWidth) {
        show(kAoiWidth, width);
        show(kAoiOffsetX, x);
    } else {
        show(kAoiOffsetX, x);
        show(kAoiWidth, width);
    }
    if (height <= oldHeight) {
        show(kAoiHeight, height);
        show(kAoiOffsetY, y);
    } else {
        show(kAoiOffsetY, y);
        show(kAoiHeight, height);
    }
}

// The combo index is passed as the method value; the items were added with data equal to their
// index.
void QImageDisplayWidget::OnInterpolationChanged(int nIndex) {
    if (QClassfiedFeatureManager* pGateway = Gateway()) pGateway->SetBayerInterpolation(nIndex);
}
