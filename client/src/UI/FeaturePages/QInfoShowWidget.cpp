/*
 * Shows fourteen read-only captioned values about the camera, each fetched by node name through
 * the QClassfiedFeatureManager singleton, and offers a button that copies them as text. The
 * constructor runs CreatCtrls, InitSlots and InitLayout in that order, and a step that fails stops
 * the steps after it. UpdateFeatures reads every row again; a row whose read fails shows "N/A" and
 * leaves the other rows unaffected. A language change re-translates the captions, group titles and
 * button text but leaves the values as they are.
 */
#include "QInfoShowWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cstring>

#include "FeaturePageLook.h"
#include "QClassfiedFeatureManager.h"
#include "QGroupBoxEx.h"
#include "QPushButtonExColor.h"

QInfoShowWidget::QInfoShowWidget(QWidget* parent) : QWidget(parent) {
    featurepage::SetWhiteBackground(this);
    InitWidget();
}

QInfoShowWidget::~QInfoShowWidget() { Release(); }

bool QInfoShowWidget::InitWidget() { return CreatCtrls() && InitSlots() && InitLayout(); }

// Row numbers must match the indices the Update* helpers write to; row 13 and any number outside
// 0..12 fall through to "LLA".
QString QInfoShowWidget::CaptionText(int nRow) const {
    switch (nRow) {
    case 0: return tr("Serial Number");
    case 1: return tr("Model");
    case 2: return tr("Vendor");
    case 3: return tr("Resolution");
    case 4: return tr("Version");
    case 5: return tr("Firmware Version");
    case 6: return tr("Device User ID");
    case 7: return tr("MAC Address");
    case 8: return tr("IP Address");
    case 9: return tr("Subnet Mask");
    case 10: return tr("Default Gateway");
    case 11: return tr("Static IP");
    case 12: return tr("DHCP");
    default: return tr("LLA");
    }
}

bool QInfoShowWidget::CreatCtrls() {
    for (int i = 0; i < kRows; ++i) {
        m_pCaption[i] = featurepage::Caption(CaptionText(i));
        m_pValue[i] = featurepage::Value();
    }
    // The "IP Assigment" heading sits outside the kRows arrays, so it gets no value and is not
    // copied to the clipboard.
    m_pIpAssignment = featurepage::Value(tr("IP Assigment"));
    m_pBasicGroup = new QGroupBoxEx(tr("Basic Information"));
    m_pNetworkGroup = new QGroupBoxEx(tr("Network Information"));
    m_pCopyBtn = new QPushButtonExColor(tr("Copy to Clipboard"));
    m_pCopyBtn->setFixedSize(154, 30);
    return true;
}

bool QInfoShowWidget::InitSlots() {
    return connect(m_pCopyBtn, SIGNAL(clicked()), this, SLOT(OnCopyClipBtn()));
}

bool QInfoShowWidget::InitLayout() {
    // Five equally stretched columns: one caption/value pair fills columns 0–1, a second pair
    // fills 3–4, and column 2 stays empty as a gap.
    auto makeGrid = [] {
        auto* pGrid = new QGridLayout;
        pGrid->setSpacing(10);
        for (int c = 0; c < 5; ++c) pGrid->setColumnStretch(c, 1);
        return pGrid;
    };
    // Puts item nItem's caption in column nColumn and its value one column to the right.
    auto place = [this](QGridLayout* pGrid, int nRow, int nItem, int nColumn) {
        pGrid->addWidget(m_pCaption[nItem], nRow, nColumn);
        pGrid->addWidget(m_pValue[nItem], nRow, nColumn + 1);
    };
    QGridLayout* pBasic = makeGrid();
    // Items 0–5 are laid out two per line over three lines.
    place(pBasic, 0, 0, 0);
    place(pBasic, 0, 1, 3);
    place(pBasic, 1, 2, 0);
    place(pBasic, 1, 3, 3);
    place(pBasic, 2, 4, 0);
    place(pBasic, 2, 5, 3);
    auto* pBasicColumn = new QVBoxLayout;
    pBasicColumn->setSpacing(20);
    pBasicColumn->addLayout(pBasic);
    m_pBasicGroup->setLayout(pBasicColumn);

    QGridLayout* pNet = makeGrid();
    place(pNet, 0, 6, 0);
    place(pNet, 0, 7, 3);
    place(pNet, 1, 8, 0);
    place(pNet, 1, 9, 3);
    place(pNet, 2, 10, 0);
    // Puts the heading alone on grid row 3, between the address rows above it and the three flag
    // rows below it.
    pNet->addWidget(m_pIpAssignment, 3, 0);
    place(pNet, 4, 11, 0);
    place(pNet, 4, 12, 3);
    place(pNet, 5, 13, 0);
    auto* pNetColumn = new QVBoxLayout;
    pNetColumn->setSpacing(20);
    pNetColumn->addLayout(pNet);
    m_pNetworkGroup->setLayout(pNetColumn);

    auto* pButtonRow = new QHBoxLayout;
    pButtonRow->addStretch();
    pButtonRow->addWidget(m_pCopyBtn);
    pButtonRow->addStretch();

    auto* pMain = new QVBoxLayout(this);
    pMain->setSpacing(20);
    pMain->addWidget(m_pBasicGroup);
    pMain->addWidget(m_pNetworkGroup);
    pMain->addLayout(pButtonRow);
    pMain->addStretch();
    return true;
}

bool QInfoShowWidget::GetString(const char* pName, QString& strValue) {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    if (!pGateway) return false;
    char buffer[513];
    // The buffer is one byte larger than the 512 passed to the read, so its last byte stays zero
    // even if the read fills it.
    std::memset(buffer, 0, sizeof buffer);
    if (!pGateway->GetStringRegNodePropertyValue(pName, buffer, 512)) return false;
    // strnlen also caps the length at 512; for example, a returned "ABC" becomes a QString of
    // length 3.
    strValue = QString::fromUtf8(buffer, static_cast<int>(strnlen(buffer, 512)));
    return true;
}

bool QInfoShowWidget::GetInteger(const char* pName, long long& nValue) {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    // Returns false when there is no manager instance or when the read fails.
    return pGateway && pGateway->GetIntegerNodePropertyValue(pName, &nValue);
}

int QInfoShowWidget::GetFlag(const char* pName) {
    QClassfiedFeatureManager* pGateway = QClassfiedFeatureManager::Instance();
    int value = 0;
    if (!pGateway || !pGateway->GetBooleanNodePropertyValue(pName, &value)) return -1;
    // Collapses the result to 1, 0 or -1; any read value other than 1 counts as 0, so a value of 2
    // is shown as "Disabled".
    return value == 1 ? 1 : 0;
}

// The pointer-to-member argument picks which getter fills the row, so one body serves all six
// string rows.
void QInfoShowWidget::ShowString(int nRow, bool (QInfoShowWidget::*pGet)(QString&)) {
    QString text;
    m_pValue[nRow]->setText((this->*pGet)(text) ? text : QString("N/A"));
}

void QInfoShowWidget::ShowAddress(int nRow, bool (QInfoShowWidget::*pGet)(long long&)) {
    long long value = 0;
    if (!(this->*pGet)(value)) {
        m_pValue[nRow]->setText("N/A");
        return;
    }
    // Only the low 32 bits are used, printed most significant byte first; for example, 0xC0A80001
    // is shown as 192.168.0.1.
    const unsigned int v = static_cast<unsigned int>(value);
    m_pValue[nRow]->setText(QString::asprintf("%d.%d.%d.%d", (v >> 24) & 0xff, (v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff));
}

void QInfoShowWidget::ShowFlag(int nRow, int nFlag) {
    m_pValue[nRow]->setText(nFlag < 0 ? QString("N/A") : nFlag == 1 ? tr("Enabled") : tr("Disabled"));
}

void QInfoShowWidget::UpdateResolution() {
    long long width = 0, height = 0;
    // Both reads must succeed; the row shows, for example, "1920*1080", built from WidthMax and
    // HeightMax.
    if (GetImageWidth(width) && GetImageHeight(height))
        m_pValue[3]->setText(QString::asprintf("%d*%d", static_cast<int>(width), static_cast<int>(height)));
    else
        m_pValue[3]->setText("N/A");
}

void QInfoShowWidget::UpdateMACAddress() {
    long long high = 0, low = 0;
    if (!GetMACAddressHigh(high) || !GetMACAddressLow(low)) {
        // The standard feature holds both words in one: high word above the low one.
        long long mac = 0;
        // Reached when either of the two register reads fails.
        if (!GetInteger("GevMACAddress", mac)) {
            m_pValue[7]->setText("N/A");
            return;
        }
        // high keeps the top 16 bits of the 48-bit address and low keeps the bottom 32 bits; for
        // example, 0x001122334455 gives high 0x0011 and low 0x22334455.
        high = (mac >> 32) & 0xFFFF;
        low = mac & 0xFFFFFFFF;
    }
    const unsigned int h = static_cast<unsigned int>(high), l = static_cast<unsigned int>(low);
    // Two bytes come from high and four from low, each as two hex digits, so that example prints
    // 00:11:22:33:44:55; toUpper then capitalises the hex letters.
    m_pValue[7]->setText(QString::asprintf("%02x:%02x:%02x:%02x:%02x:%02x", (h >> 8) & 0xff, h & 0xff, (l >> 24) & 0xff,
                                           (l >> 16) & 0xff, (l >> 8) & 0xff, l & 0xff)
                             .toUpper());
}

void QInfoShowWidget::UpdateFeatures() {
    // With no manager instance, every row keeps whatever it showed before.
    if (!QClassfiedFeatureManager::Instance()) return;
    UpdateDeviceSerialNumber();
    UpdateDeviceModelName();
    UpdateDeviceVendorName();
    UpdateResolution();
    UpdateDeviceVersion();
    UpdateDeviceFirmwareVersion();
    UpdateDeviceUserID();
    UpdateMACAddress();
    UpdateIpAddress();
    UpdateSubnetMask();
    UpdateGateWay();
    UpdateStaticIp();
    UpdateIDHCP();
    UpdateLLA();
}

void QInfoShowWidget::ComBineAllInfo(QString& strInfo) {
    strInfo.clear();
    // Each row becomes a line "caption  value" with two spaces between them; the group titles and
    // the IP assignment heading are left out.
    for (int i = 0; i < kRows; ++i)
        strInfo += QString("%1  %2\n").arg(m_pCaption[i]->text(), m_pValue[i]->text());
}

void QInfoShowWidget::OnCopyClipBtn() {
    QString text;
    ComBineAllInfo(text);
    // Writes to the main clipboard, not the X11 selection.
    QApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void QInfoShowWidget::RefreshWidgetInfo() {
    // Returns without doing anything if any control has not been created yet, so it is harmless
    // before CreatCtrls has run.
    for (int i = 0; i < kRows; ++i)
        if (!m_pCaption[i]) return;
    if (!m_pIpAssignment || !m_pBasicGroup || !m_pNetworkGroup || !m_pCopyBtn) return;
    m_pBasicGroup->setTitle(tr("Basic Information"));
    m_pNetworkGroup->setTitle(tr("Network Information"));
    for (int i = 0; i < kRows; ++i) m_pCaption[i]->setText(CaptionText(i));
    m_pIpAssignment->setText(tr("IP Assigment"));
    m_pCopyBtn->setText(tr("Copy to Clipboard"));
}

void QInfoShowWidget::changeEvent(QEvent* pEvent) {
    QWidget::changeEvent(pEvent);
    // The base class handles the event first; only LanguageChange triggers re-translation.
    if (pEvent->type() == QEvent::LanguageChange) RefreshWidgetInfo();
}
