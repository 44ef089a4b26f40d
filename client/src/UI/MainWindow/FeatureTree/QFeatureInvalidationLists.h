// Which features to read again after one changes, derived from the description's
// references alone; also the features "TLParamsLocked" locks and those that poll.
#pragma once

#include <QDomElement>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

class QFeatureDescIndex;

class QFeatureInvalidationLists
{
public:
    // The index is held by reference, not copied: it must outlive this object and hold the current
    // document before any Generate call.
    explicit QFeatureInvalidationLists(const QFeatureDescIndex& index) : m_index(index) {}

    // Before the tree: the dependency maps over the whole description.
    void ResetFeaturesInvalidatorMap();
    void GenerateFeaturesInvalidatorMap(const QDomElement& root);
    void InsertFeatureInvalidator(const QDomElement& element);
    void GenerateInvalidatorListByProperty(const QString& strName, QList<QString>& listDeps, QList<QString>& listVars);

    // After the tree: maps over the features placed in it (names in key order).
    void GenerateFeaturePValueList(const QList<QString>& treeFeatures);
    void GenerateFeaturePairList(const QList<QString>& treeFeatures);
    void GenerateFeaturesTLParamsLocked(const QList<QString>& treeFeatures);
    void GeneratePSelectedList(const QList<QString>& treeFeatures);
    void GenerateFeaturePollingTimeList(const QList<QString>& treeFeatures);
    void GenerateFeaturePSelectedList(const QString& strName, QList<QString>& listSelected) const;
    // Starts a fresh visited set for each query; the private overload carries it along the pValue
    // and pVariable chain.
    bool IsPollingTimeFeature(const QString& strName) const;

    QList<QString> GetFeatureInvalidatorList(const QString& strName) const;
    static bool IsFeatureInQList(const QString& strName, const QList<QString>& list);
    QList<QString> GetFeaturesNameByPValue(const QString& strTarget) const;
    QList<QString> GetFeaturePVariableList(const QString& strName) const;
    QList<QString> GetFeaturesHaveSamePVariable(const QString& strName) const;
    bool GetFeatureInPair(const QString& strName, QString& strPartner) const;
    bool GetFeaturePSelectedList(const QString& strName, QList<QString>& list) const;

    // Features that refer to nothing have no key here.
    const QMap<QString, QList<QString>>& InvalidatorMap() const { return m_mapInvalidator; }
    const QList<QString>& TLParamsLockedList() const { return m_listTLParamsLocked; }
    const QSet<QString>& PollingTimeSet() const { return m_setPollingTime; }

private:
    void WalkProperty(const QString& strName, QList<QString>& listDeps, QList<QString>& listVars,
                      QSet<QString>& visited);
    bool IsPollingTimeFeature(const QString& strName, QSet<QString>& visited) const;

    const QFeatureDescIndex& m_index;
    // Feature name to every name whose change can alter it, built over the whole description.
    QMap<QString, QList<QString>> m_mapInvalidator;
    // Feature name to its pVariable names; filled alongside m_mapInvalidator and only for features
    // that have dependencies.
    QMap<QString, QList<QString>> m_mapPVariable;
    // Tree feature to its pValue text; features without one are absent.
    QMap<QString, QString> m_mapPValue;
    // Symmetric: each paired feature maps to its partner, and that partner back to it.
    QMap<QString, QString> m_mapFeaturePair;
    // Tree feature to its pSelected names; only non-empty lists are kept.
    QMap<QString, QList<QString>> m_mapPSelected;
    QList<QString> m_listTLParamsLocked;
    QSet<QString> m_setPollingTime;
};
