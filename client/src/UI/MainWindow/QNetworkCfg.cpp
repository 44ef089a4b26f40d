/*
 * Runs the Network options page. Its two check boxes are loaded from QLocalCfg by Initialize and
 * written back by SaveCfgInfo. A bandwidth group serves the camera chosen by SetCurCameraID. The
 * shown bandwidth is computed from the camera's GevSCPSPacketSize and GevSCPD nodes. Editing it
 * computes a packet delay, writes that to the camera at once, then rereads both nodes so the
 * control shows what the camera holds. Each camera access opens a short-lived QCameraRef on
 * m_lCameraID.
 */
#include "QNetworkCfg.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <new>

#include "QCameraRef.h"
#include "QCheckBoxEx.h"
#include "QGroupBoxEx.h"
#include "QIntegerParamSetCtrl.h"
#include "QLocalCfg.h"

namespace {
const char* const kGrey = "QLabel{color:#666666;font-size:13px;font-family:Segoe UI;}";
}

QNetworkCfg::QNetworkCfg(QWidget* parent) : QWidget(parent) {
    // InitWidget has already released on failure, so the constructor only has to throw.
    if (!InitWidget()) throw std::bad_alloc();
}

QNetworkCfg::~QNetworkCfg() { Release(); }

bool QNetworkCfg::InitWidget() {
    if (!InitCtrl() || !InitLayout() || !InitSignals()) {
        Release();
        return false;
    }
    Initialize();
    return true;
}

bool QNetworkCfg::InitCtrl() {
    m_pAutoNetwork = new QCheckBoxEx(this);
    m_pAutoNetworkText = new QLabel(this);
    m_pAutoDrop = new QCheckBoxEx(this);
    m_pAutoDropText = new QLabel(this);
    m_pBandwidthBox = new QGroupBoxEx(this);
    m_pBandwidth = new QIntegerParamSetCtrl(m_pBandwidthBox);
    m_pBandwidth->SetNodeName("BandWidth");
    // Bandwidth is entered in Mbps, from 0 to 1000.
    m_pBandwidth->SetRange(0, 1000);
    m_pMbps = new QLabel("Mbps", m_pBandwidthBox);
    m_pPacketSize = new QLabel(m_pBandwidthBox);
    m_pPacketDelay = new QLabel(m_pBandwidthBox);
    for (QLabel* l : {m_pAutoNetworkText, m_pAutoDropText, m_pPacketSize, m_pPacketDelay}) l->setStyleSheet(kGrey);
    // These "--" placeholders stay until UpdateBandwidthCtrls reads the camera.
    m_pPacketSize->setText(tr("Packet Size: -- B"));
    m_pPacketDelay->setText(tr("Packet Delay: -- ms"));
    // Must come after every control above is created, because RefreshWidgetInfo dereferences them
    // without null checks.
    RefreshWidgetInfo();
    return true;
}

bool QNetworkCfg::InitLayout() {
    auto* grid = new QGridLayout(m_pBandwidthBox);
    // Row 0 holds the bandwidth control across columns 0 to 4 and its unit in column 6. Row 1
    // holds packet size and packet delay.
    grid->addWidget(m_pBandwidth, 0, 0, 1, 5);
    grid->addWidget(m_pMbps, 0, 6);
    grid->addWidget(m_pPacketSize, 1, 0, 1, 2);
    grid->addWidget(m_pPacketDelay, 1, 3, 1, 5);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(m_pAutoNetwork);
    layout->addWidget(m_pAutoNetworkText);
    layout->addWidget(m_pAutoDrop);
    layout->addWidget(m_pAutoDropText);
    layout->addSpacing(10);
    layout->addWidget(m_pBandwidthBox);
    // The stretch keeps all controls packed at the top of the page.
    layout->addStretch();
    return true;
}

bool QNetworkCfg::InitSignals() {
    // Every value the control emits goes to OnSetBandWidth, which writes the matching packet delay
    // to the camera.
    return connect(m_pBandwidth, SIGNAL(SigValueChanged(QString, qlonglong)), this,
                   SLOT(OnSetBandWidth(QString, qlonglong)));
}

void QNetworkCfg::Initialize() {
    QLocalCfg* cfg = QLocalCfg::Instance();
    if (!cfg || !m_pAutoNetwork || !m_pAutoDrop) return;
    m_pAutoNetwork->setChecked(cfg->GetAutoCheckNetwork());
    m_pAutoDrop->setChecked(cfg->GetAutoCheckThrowFrame());
}

void QNetworkCfg::SaveCfgInfo() {
    QLocalCfg* cfg = QLocalCfg::Instance();
    if (!cfg || !m_pAutoNetwork || !m_pAutoDrop) return;
    cfg->SetAutoCheckNetwork(m_pAutoNetwork->isChecked());
    cfg->SetAutoCheckThrowFrame(m_pAutoDrop->isChecked());
}

// The id is stored first because every getter and setter opens its camera by m_lCameraID. If the
// registry is missing, visibility is left as it was.
void QNetworkCfg::SetCurCameraID(long lCameraID) {
    m_lCameraID = lCameraID;
    QCameraContainer* registry = QCameraContainer::Instance();
    if (!registry) return;
    bool known = false;
    {
        QCameraRef camera(lCameraID);
        known = bool(camera);
    }
    if (known) {
        SetVisibleBandwidth(true);
        UpdateBandwidthCtrls();
    } else {
        SetVisibleBandwidth(false);
    }
}

void QNetworkCfg::SetVisibleBandwidth(bool bVisible) {
    for (QWidget* w : {static_cast<QWidget*>(m_pBandwidthBox), static_cast<QWidget*>(m_pBandwidth),
                       static_cast<QWidget*>(m_pMbps), static_cast<QWidget*>(m_pPacketSize),
                       static_cast<QWidget*>(m_pPacketDelay)})
        if (w) w->setVisible(bVisible);
}

bool QNetworkCfg::GetPacketSize(long long& nSize) {
    QCameraRef camera(m_lCameraID);
    return camera && camera->GetIntegerNodePropertyValue("GevSCPSPacketSize", &nSize);
}

bool QNetworkCfg::GetPacketDelay(long long& nDelay) {
    QCameraRef camera(m_lCameraID);
    return camera && camera->GetIntegerNodePropertyValue("GevSCPD", &nDelay);
}

void QNetworkCfg::SetPacketDelay(long long nDelay) {
    QCameraRef camera(m_lCameraID);
    if (camera) camera->SetIntegerNodePropertyValue("GevSCPD", nDelay);
}

bool QNetworkCfg::BandwidthOf(long long nPacketSize, long long nPacketDelay, int& nMbps) {
    // Mbps = (P − 36) / (P + D + 18) × 1000, truncated to an int. For example, P = 1500 and D = 0
    // give 1464 / 1518 × 1000 ≈ 964.4, so 964. A non-positive denominator leaves nMbps untouched.
    const float denominator = float(nPacketSize + nPacketDelay + 18);
    if (denominator <= 0) return false;
    nMbps = int(float(nPacketSize - 36) / denominator * 1000.0f);
    return true;
}

bool QNetworkCfg::PacketDelayFor(long long nPacketSize, long long nMbps, long long& nDelay) {
    if (nMbps <= 0) return false;
    // The inverse, D = (P − 36) / (Mbps / 1000) − P − 18. For example, P = 1500 at 500 Mbps gives
    // 2928 − 1518 = 1410, and BandwidthOf(1500, 1410) returns 500 again. For P = 1500, a request
    // of 1000 gives −54.
    nDelay = (long long)(float(nPacketSize - 36) / (float(nMbps) / 1000.0f) - float(nPacketSize) - 18.0f);
    return true;
}

void QNetworkCfg::UpdateBandwidthCtrls() {
    long long size = 0, delay = 0;
    // Each label is updated only when its node reads; otherwise it keeps its previous text.
    const bool haveSize = GetPacketSize(size);
    if (haveSize && m_pPacketSize) m_pPacketSize->setText(tr("Packet Size: %1 B").arg(size));
    const bool haveDelay = GetPacketDelay(delay);
    if (haveDelay && m_pPacketDelay) m_pPacketDelay->setText(tr("Packet Delay: %1 ms").arg(delay));
    int mbps = 0;
    // The control is set only when both nodes read and the formula yields a value.
    if (haveSize && haveDelay && m_pBandwidth && BandwidthOf(size, delay, mbps)) m_pBandwidth->SetValue(mbps);
    QCameraRef camera(m_lCameraID);
    // The control is disabled while camera->IsShotting() is true.
    if (camera && m_pBandwidth) m_pBandwidth->setEnabled(!camera->IsShotting());
}

void QNetworkCfg::OnSetBandWidth(QString, qlonglong nValue) {
    long long size = 0, delay = 0;
    // The node name is unused. Without a readable packet size, nothing is written and nothing is
    // refreshed.
    if (!GetPacketSize(size)) return;
    // A bandwidth of 0 has no packet delay; the control then shows what the camera gives.
    if (PacketDelayFor(size, nValue, delay)) SetPacketDelay(delay);
    // Rereads the camera, so the control shows the bandwidth the written delay actually gives.
    UpdateBandwidthCtrls();
}

void QNetworkCfg::RefreshWidgetInfo() {
    // No null checks here, so this relies on InitCtrl having created every control first.
    m_pAutoNetwork->setText(tr("Automatic Network Detection"));
    m_pAutoNetworkText->setText(tr("Enable to set the Packet Size value automatically according to the network when\n"
                                   "the camera is connected."));
    m_pAutoDrop->setText(tr("Automatic Drop Frame"));
    m_pAutoDropText->setText(tr("Enable to drop the frame automatically if packet is lost during frame "
                                "transmission,\nand add one to the Errors in the status toolbar."));
    m_pBandwidthBox->setTitle(tr("Bandwidth Control"));
    // The bandwidth shown is what the camera's packet delay gives, which it may refuse: the log
    // says what the control holds.
    m_pBandwidth->SetValueName(m_pBandwidthBox->title(), QValueText::Held);
}

void QNetworkCfg::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        RefreshWidgetInfo();
        // Rereading the camera also rebuilds the "Packet Size: %1 B" and "Packet Delay: %1 ms"
        // texts in the new language.
        UpdateBandwidthCtrls();
    }
}
