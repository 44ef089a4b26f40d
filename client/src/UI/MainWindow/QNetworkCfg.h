// Options page "Network": automatic network detection, frame dropping, and the bandwidth of the
// current GigE camera (written to it at once as a packet delay).
#ifndef QNETWORKCFG_H
#define QNETWORKCFG_H

#include <QWidget>

class QCheckBoxEx;
class QGroupBoxEx;
class QIntegerParamSetCtrl;
class QLabel;

class QNetworkCfg : public QWidget {
    Q_OBJECT
public:
    explicit QNetworkCfg(QWidget* parent);
    ~QNetworkCfg() override;

    void Initialize();
    void SaveCfgInfo();
    void RefreshWidgetInfo();
    void SetCurCameraID(long lCameraID);
    void SetVisibleBandwidth(bool bVisible);
    bool GetPacketSize(long long& nSize);
    bool GetPacketDelay(long long& nDelay);
    void SetPacketDelay(long long nDelay);
    void UpdateBandwidthCtrls();

    // Mbps that packet size P and delay D give; false when they give none.
    static bool BandwidthOf(long long nPacketSize, long long nPacketDelay, int& nMbps);
    // The packet delay for a bandwidth in Mbps; false for a bandwidth of 0 or less (no finite delay).
    static bool PacketDelayFor(long long nPacketSize, long long nMbps, long long& nDelay);

    QIntegerParamSetCtrl* BandwidthCtrl() const { return m_pBandwidth; }
    QGroupBoxEx* BandwidthBox() const { return m_pBandwidthBox; }
    QLabel* PacketSizeLabel() const { return m_pPacketSize; }
    QLabel* PacketDelayLabel() const { return m_pPacketDelay; }
    QCheckBoxEx* AutoNetwork() const { return m_pAutoNetwork; }
    QCheckBoxEx* AutoDrop() const { return m_pAutoDrop; }

public slots:
    void OnSetBandWidth(QString strNodeName, qlonglong nValue);

protected:
    void changeEvent(QEvent* event) override;

private:
    bool InitWidget();
    bool InitCtrl();
    bool InitLayout();
    bool InitSignals();
    void Release() {}

    QCheckBoxEx* m_pAutoNetwork = nullptr;
    QLabel* m_pAutoNetworkText = nullptr;
    QCheckBoxEx* m_pAutoDrop = nullptr;
    QLabel* m_pAutoDropText = nullptr;
    QGroupBoxEx* m_pBandwidthBox = nullptr;
    QIntegerParamSetCtrl* m_pBandwidth = nullptr;
    QLabel* m_pMbps = nullptr;
    QLabel* m_pPacketSize = nullptr;
    QLabel* m_pPacketDelay = nullptr;
    long m_lCameraID = -1;
};

#endif
