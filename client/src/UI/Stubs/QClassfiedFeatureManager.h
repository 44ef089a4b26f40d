// Stand-in for the feature-page gateway until the feature pages are built.
#ifndef QCLASSFIEDFEATUREMANAGER_H
#define QCLASSFIEDFEATUREMANAGER_H

class QClassfiedFeatureManager {
public:
    static QClassfiedFeatureManager* Instance();
    static void ReleaseInstance();
    void OnSetCameraID(long lCameraID) { m_lCameraID = lCameraID; }

private:
    QClassfiedFeatureManager() = default;
    static QClassfiedFeatureManager* ms_pInstance;
    long m_lCameraID = -1;
};

#endif
