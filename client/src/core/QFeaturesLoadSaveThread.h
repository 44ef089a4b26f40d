// Saves the current values of a camera's features to a "<Features>" file and writes such a file
// back into a camera of the same model, on a worker thread; the outcome arrives by signal.
#ifndef QFEATURESLOADSAVETHREAD_H
#define QFEATURESLOADSAVETHREAD_H

#include <QDomElement>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

class QCamera;

class QFeaturesLoadSaveThread : public QThread
{
    Q_OBJECT

public:
    QFeaturesLoadSaveThread();
    ~QFeaturesLoadSaveThread() override;

    void SetCameraID(long lCameraID);
    void SetFeaturesSaveInfo(QMap<QString, QDomElement>& mapFeatures, QString strFileUrl);
    void SetFeaturesLoadInfo(QString strFileUrl);
    void SetOperateType(int nType);
    void ExitThread();

    // Features the last import could not restore although the camera offers them for writing.
    QStringList GetFailedFeatures() const { return m_lstFailedFeatures; }

    // Text made safe for an element's content: markup escaped, characters XML cannot carry
    // replaced by "?".
    static QString EscapeXmlText(const QString& strText);

signals:
    void SigFeaturesSaveRst(bool bRst, QString strFileUrl);
    void SigFeaturesLoadRst(bool bRst);

protected:
    void run() override;

private:
    bool SaveFeatures();
    bool LoadFeatures();
    QString GenerateFeatureValueInfo(QString strName, QString strType, QString strValue);
    bool LoadBoolFeature(QDomElement& element);
    bool LoadEnumeFeature(QDomElement& element);
    bool LoadInterFloatStringFeature(QDomElement& element);
    // One block written when its type is of the kind: 0 Boolean, 1 Enumeration, 2 Integer,
    // Float or StringReg.
    bool LoadOneFeature(QDomElement& element, int nKind);

    // Name, type and value of one block; false when one of them is empty.
    static bool ReadBlock(const QDomElement& element, QString& strName, QString& strType, QString& strValue);
    // Remembers a write that failed on a feature the camera offers for writing.
    void NoteFailedWrite(QCamera* pCamera, const QString& strName);

    long m_lCameraID;
    std::atomic<bool> m_bStop;
    int m_nOperateType;
    int m_nLoadPass;
    QMutex m_mutex;
    QMap<QString, QDomElement> m_mapFeatures;
    QString m_strSaveFileUrl;
    QString m_strLoadFileUrl;
    QStringList m_lstFailedFeatures;
};

#endif
