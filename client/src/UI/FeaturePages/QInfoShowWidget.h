// The "Camera Information" page: the camera's identity and network state, read-only, and a
// copy of what it shows to the clipboard.
#ifndef QINFOSHOWWIDGET_H
#define QINFOSHOWWIDGET_H

#include <QString>
#include <QWidget>

class QLabel;
class QGroupBoxEx;
class QPushButtonExColor;

class QInfoShowWidget : public QWidget {
    Q_OBJECT
public:
    explicit QInfoShowWidget(QWidget* parent = nullptr);
    ~QInfoShowWidget() override;

    void UpdateFeatures();
    void RefreshWidgetInfo();
    // Has an empty body, but the destructor calls it.
    void Release() {}
    void ComBineAllInfo(QString& strInfo);

    // Rows 0..13, in the order CaptionText uses and the Update* helpers write.
    static constexpr int kRows = 14;
    // The accessors do not check the row, so nRow must be in 0..kRows-1.
    QLabel* ValueLabel(int nRow) const { return m_pValue[nRow]; }
    QLabel* CaptionLabel(int nRow) const { return m_pCaption[nRow]; }
    QPushButtonExColor* CopyButton() const { return m_pCopyBtn; }

public slots:
    void OnCopyClipBtn();

protected:
    void changeEvent(QEvent* pEvent) override;

private:
    bool InitWidget();
    bool CreatCtrls();
    bool InitSlots();
    bool InitLayout();
    QString CaptionText(int nRow) const;

    bool GetString(const char* pName, QString& strValue);
    bool GetDeviceSerialNumber(QString& s) { return GetString("DeviceSerialNumber", s); }
    bool GetDeviceModelName(QString& s) { return GetString("DeviceModelName", s); }
    bool GetDeviceVendorName(QString& s) { return GetString("DeviceVendorName", s); }
    bool GetDeviceVersion(QString& s) { return GetString("DeviceVersion", s); }
    bool GetDeviceFirmwareVersion(QString& s) { return GetString("DeviceFirmwareVersion", s); }
    bool GetDeviceUserID(QString& s) { return GetString("DeviceUserID", s); }
    bool GetInteger(const char* pName, long long& nValue);
    // The resolution row shows the maximum width and height, not the current image size.
    bool GetImageWidth(long long& n) { return GetInteger("WidthMax", n); }
    bool GetImageHeight(long long& n) { return GetInteger("HeightMax", n); }
    // UpdateMACAddress falls back to the combined GevMACAddress node when either of these reads
    // fails.
    bool GetMACAddressHigh(long long& n) { return GetInteger("GevMACAddrHigh_Reg", n); }
    bool GetMACAddressLow(long long& n) { return GetInteger("GevMACAddrLow_Reg", n); }
    bool GetIpAddress(long long& n) { return GetInteger("GevCurrentIPAddress", n); }
    bool GetSubnetMask(long long& n) { return GetInteger("GevCurrentSubnetMask", n); }
    bool GetGateWay(long long& n) { return GetInteger("GevCurrentDefaultGateway", n); }
    // Returns 1 when the flag is set, 0 when it is not, and -1 when it cannot be read; ShowFlag
    // turns -1 into "N/A".
    int GetFlag(const char* pName);
    int IsStaticIpEnabled() { return GetFlag("GevCurrentIPConfigurationPersistentIP"); }
    int IsDHCPEnabled() { return GetFlag("GevCurrentIPConfigurationDHCP"); }
    int IsLLAEnabled() { return GetFlag("GevCurrentIPConfigurationLLA"); }

    void ShowString(int nRow, bool (QInfoShowWidget::*pGet)(QString&));
    void ShowAddress(int nRow, bool (QInfoShowWidget::*pGet)(long long&));
    void ShowFlag(int nRow, int nFlag);
    // The first argument is the row the value goes to and must agree with CaptionText's order.
    void UpdateDeviceSerialNumber() { ShowString(0, &QInfoShowWidget::GetDeviceSerialNumber); }
    void UpdateDeviceModelName() { ShowString(1, &QInfoShowWidget::GetDeviceModelName); }
    void UpdateDeviceVendorName() { ShowString(2, &QInfoShowWidget::GetDeviceVendorName); }
    void UpdateResolution();
    void UpdateDeviceVersion() { ShowString(4, &QInfoShowWidget::GetDeviceVersion); }
    void UpdateDeviceFirmwareVersion() { ShowString(5, &QInfoShowWidget::GetDeviceFirmwareVersion); }
    void UpdateDeviceUserID() { ShowString(6, &QInfoShowWidget::GetDeviceUserID); }
    void UpdateMACAddress();
    void UpdateIpAddress() { ShowAddress(8, &QInfoShowWidget::GetIpAddress); }
    void UpdateSubnetMask() { ShowAddress(9, &QInfoShowWidget::GetSubnetMask); }
    void UpdateGateWay() { ShowAddress(10, &QInfoShowWidget::GetGateWay); }
    void UpdateStaticIp() { ShowFlag(11, IsStaticIpEnabled()); }
    void UpdateIDHCP() { ShowFlag(12, IsDHCPEnabled()); }
    void UpdateLLA() { ShowFlag(13, IsLLAEnabled()); }

    // Filled by CreatCtrls, and null until then; RefreshWidgetInfo checks for this.
    QLabel* m_pCaption[kRows] = {};
    QLabel* m_pValue[kRows] = {};
    QLabel* m_pIpAssignment = nullptr;
    QGroupBoxEx* m_pBasicGroup = nullptr;
    QGroupBoxEx* m_pNetworkGroup = nullptr;
    QPushButtonExColor* m_pCopyBtn = nullptr;
};

#endif
