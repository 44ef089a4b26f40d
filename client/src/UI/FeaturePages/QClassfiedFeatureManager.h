// The one process-wide gateway through which the feature pages, their reader threads and the
// camera-file dialog reach the current camera by feature name. It holds no camera between calls:
// every call looks the camera up in the registry by id.
#ifndef QCLASSFIEDFEATUREMANAGER_H
#define QCLASSFIEDFEATUREMANAGER_H

#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <QReadWriteLock>
#include <QString>

#include <atomic>

#include "LumoClientTypes.h"
#include "LmImaging.h"

class QCamera;
class QPropertyComboBox;

class QClassfiedFeatureManager {
public:
    static QClassfiedFeatureManager* Instance();
    static void ReleaseInstance();

    void OnSetCameraID(long lCameraID);
    long GetCameraID() const { return m_lCameraID; }
    // Whether the registry still holds the current camera.
    bool HasCurrentCamera();

    // ---- typed reads and writes (false without a camera) ----
    bool GetIntegerNodePropertyValue(char const* pName, long long* pValue);
    bool GetIntegerNodePropertyValue(char const* pName, long long* pValue, long long* pMax, long long* pMin);
    bool GetFloatNodePropertyValue(char const* pName, float* pValue);
    bool GetFloatNodePropertyValue(char const* pName, float* pValue, float* pMax, float* pMin);
    bool GetEnumerationNodePropertyValue(char const* pName, int* pValue);
    bool GetBooleanNodePropertyValue(char const* pName, int* pValue);
    bool GetStringRegNodePropertyValue(char const* pName, char* pValue, int nSize);
    bool GetStringRegNodePropertyValue(char const* pName, char* pValue, int nSize, int* pMaxLength);
    bool SetIntegerNodePropertyValue(char const* pName, long long nValue);
    bool SetCommandNodePropertyValue(char const* pName);
    bool SetFloatNodePropertyValue(char const* pName, float fValue);
    bool SetEnumerationNodePropertyValue(char const* pName, int nValue);
    bool SetBooleanNodePropertyValue(char const* pName, int nValue);
    bool SetStringRegNodePropertyValue(char const* pName, char const* pValue);

    // ---- relays of camera-object services ----
    char const* GetLastErrorRemark(char* pBuffer, int nSize);
    bool IsShotting();
    int StopPlay();
    int RecoverPlay();
    int GetOptimalPacketSize();
    bool IsBayerFrame();
    int GetBayerInterpolation();
    void SetBayerInterpolation(int nMethod);
    void SetBayerWbMode(_BAYER_WB_MODE_ eMode);
    void GetBayerWb(_LM_WHITE_BALANCE_PARAM_& stParam);
    void SetBayerWb(const _LM_WHITE_BALANCE_PARAM_& stParam);
    void OnTriggerModeChanged(int nMode);
    void SetAutoSoftwareTrig(bool bEnable, unsigned int nInterval);
    void GetAutoSoftwareTrig(bool& bEnable, unsigned int& nInterval);
    void ExcuteAutoSoftwareTrigger();
    int GetCamSacnType();

    // ---- questions answered by the description ----
    bool GetDomElementNode(QString strName, QDomElement& element);
    bool IsFeatureSupport(QString strName);
    bool IsFeatureLocked(QString strName);
    bool GetPincNode(QString strName, int& nInc);
    void UpdateEnumerationNode(QPropertyComboBox* pCombo, QString strName);
    void AddEnumerationEntry(QPropertyComboBox* pCombo, QDomElement* pEntry);
    static int QString2Int(QString strValue);

    void GenerateDomElementMap(QDomElement& element);

private:
    QClassfiedFeatureManager() = default;
    ~QClassfiedFeatureManager() = default;
    QClassfiedFeatureManager(const QClassfiedFeatureManager&) = delete;
    QClassfiedFeatureManager& operator=(const QClassfiedFeatureManager&) = delete;

    bool CheckFeatureImplemented(QString strRef);
    bool CheckFeatureAvailable(QString strRef);
    bool CheckFeatureLocked(QString strRef);
    bool ReferenceHolds(const QString& strRef);
    // Copy of the indexed element under the index lock, so a rebuild never meets a walk.
    bool FindElement(const QString& strName, QDomElement& element);

    template <class Fn, class R>
    R WithCamera(long lCameraID, R failure, Fn&& fn);
    template <class Fn>
    bool Typed(Fn&& fn);

    std::atomic<long> m_lCameraID{-1};
    QMap<QString, QDomElement> m_mapDomElement;
    QDomDocument m_domDocument;
    // The camera a StopPlay paused, so that RecoverPlay resumes that one and no other.
    std::atomic<long> m_lPausedCameraID{-1};
    bool m_bPaused = false;
    // Guards the index and the document: a page reader's lookup never meets a rebuild.
    mutable QReadWriteLock m_lockIndex;
};

extern QClassfiedFeatureManager* lumo_pClassfiedFeatureManger;

#endif
