// One-shot reader of the feature tree: reads the access mode and value of a set of features
// off the GUI thread and reports each by queued signal.
#pragma once

#include "FeatureValue.h"

#include <QDomElement>
#include <QList>
#include <QMap>
#include <QString>
#include <QThread>
#include <QVariant>
#include <QVariantMap>

#include <atomic>

class QCamera;
class QTreeWidgetItemEx;

class QGetFeaturesThread : public QThread
{
    Q_OBJECT

public:
    QGetFeaturesThread();

    // Inputs of the next run; refused (false) while a run is pending or running.
    bool SetThreadInfo(long lCameraID, QMap<QString, QDomElement> mapElements, _FEATURES_UPDATE_TYPE_ eType,
                       QMap<QString, QTreeWidgetItemEx*> mapFeatureItems,
                       QMap<QString, QTreeWidgetItemEx*> mapFavoriteItems, QList<QString> listInvalidator,
                       QList<QString> listTLParamsLocked);
    bool IsBusy() const { return m_bRunning; }
    // Asks a run to skip its remaining features; the caller waits for the thread to end.
    void RequestStop() { m_bStop = true; }

    // Keys of the node-value map sent before each feature: "i:" + name for the integer value of
    // a reference node, "r:" + name for the feature's own range (each invalid when unreadable).
    static QString IntegerKey(const QString& strName) { return QStringLiteral("i:") + strName; }
    static QString RangeKey(const QString& strName) { return QStringLiteral("r:") + strName; }

signals:
    void SigUpdataFeature(QString strFeatureName, QVariant dataVar, bool bFavorites);
    // The reference nodes a feature's editor needs, read here so the GUI thread need not.
    void SigNodeValues(QVariantMap mapValues);
    void SigThreadStart();
    void SigThreadEnd();

protected:
    void run() override;

private:
    void UpdateFeature(const QString& strName, bool bFavorites);
    void ReadReferences(QCamera* pCamera, const QDomElement& element, QVariantMap& mapValues) const;
    static void ReadInteger(QCamera* pCamera, const QString& strName, QVariantMap& mapValues);

    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bStop{false};
    _FEATURES_UPDATE_TYPE_ m_eType = FEATURES_UPDATE_ALL;
    long m_lCameraID = -1;
    QMap<QString, QDomElement> m_mapElements;
    QMap<QString, QTreeWidgetItemEx*> m_mapFeatureItems;
    QMap<QString, QTreeWidgetItemEx*> m_mapFavoriteItems;
    QList<QString> m_listInvalidator;
    QList<QString> m_listTLParamsLocked;
};
